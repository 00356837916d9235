#pragma once

// How the computer aims at the levels that look at where the person stands (Easy, Hard and Master). An arrow's
// flight is known in advance: it leaves the bow at a point set by the aim and moves in fixed steps under
// gravity, so a shot can be tried out before it is loosed. Every level works out where its shot comes down,
// then misses by its own error: Easy by a lot, every time; Hard by an error that shrinks as it corrects from
// where its last arrow fell, as a person does; Master by too little to matter, after a shot or two at most.
//
// Distances are measured along the ground in the direction of the shot, positive beyond (long), negative before
// (short): where a shot comes down from the middle of the person's figure, and the computer's errors from the
// middle of the stretch of ground where shots that strike the figure would have come down had it not stopped
// them. A miss comes to rest on the ground, so its distance is what the computer sees of it.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "match/KSComputerLevel.h"
#include "platform/Geometry.h"

class KSComputerAim {
public:
    // A shot as the figure is handed it: the power of a drag (1 to 300) and the angle, in radians on the screen.
    struct Shot {
        float power = 0;
        float angle = 0;
    };
    // Where an arrow comes to rest, and which target (by its place in the list) it struck, if any.
    struct Fall {
        platform::Point rest;
        std::optional<size_t> struck;
    };
    // What the computer keeps of its shots in one match.
    struct Memory {
        // How far beyond the middle it meant its last shot to come down, and where that middle lay.
        float meant = 0;
        float middle = 0;
        // How far beyond the middle its last arrow fell; 0 when it struck the figure, nothing before the first.
        std::optional<float> fell;
    };

    // Where an arrow leaves the bow for a power and angle as the figure keeps them (the power one and a half
    // times what it was handed).
    using LaunchPoint = std::function<platform::Point(float power, float angle)>;
    // Fractions from 0 up to 1, from the match's random numbers.
    using Random = std::function<float()>;

    // The shooter's bow, the match's targets in the order an arrow tests them, which of them is the person's
    // figure, and whether the shooter holds a crossbow (always spanned to the full: only its angle aims it).
    KSComputerAim(LaunchPoint launch, std::vector<platform::Rect> targets, size_t person, bool crossbow);

    // The flight of an arrow loosed from origin with this power and angle (as the arrow takes them), step by step
    // as the arrow flies it, until it lands on the ground or strikes one of the targets.
    static Fall fly(platform::Point origin, float power, float angle, const std::vector<platform::Rect>& targets);

    // The shot as the figure would loose it, among the match's targets.
    Fall fall(Shot shot) const;
    // Where the shot comes down if nothing is in its way, measured along the shot from the figure's middle.
    float reach(Shot shot) const;
    // The angle of a shot towards the figure at this elevation above the level (radians).
    float angleFor(float elevation) const;
    // The shot at (about) this elevation that comes down at this distance from the figure's middle, or the
    // nearest to it the bow can give (a drag of at most 300; with a crossbow the elevation is what changes).
    Shot shotReaching(float elevation, float distance) const;
    // Where, measured from the figure's middle, the shots at this elevation that strike it come down: the
    // nearest and the farthest. Nothing if no shot at this elevation can strike it.
    struct Band {
        float nearest = 0;
        float farthest = 0;
        float middle() const { return (nearest + farthest) / 2; }
    };
    std::optional<Band> band(float elevation) const;

    // The level's next shot, from what it remembers of this match; it writes down what it means to do.
    Shot choose(KSComputerLevel level, Memory& memory, const Random& random) const;
    // What the computer sees of where its last arrow came to rest.
    void noteFall(Memory& memory, platform::Point rest) const;

    // How far the person's figure stands from where the shooter's arrows leave, along the ground.
    float distance() const;

private:
    // Where `shot` comes down among `targets` (none: only the ground stops it).
    Fall fallAmong(Shot shot, const std::vector<platform::Rect>& targets) const;
    // Along the shot, from the figure's middle.
    float along(float x) const;
    // The elevation the level shoots at, raised where the figure is out of the bow's reach at that elevation.
    float reachableElevation(float elevation, float distance) const;

    LaunchPoint launch_;
    std::vector<platform::Rect> targets_;
    size_t person_;
    bool crossbow_;
    float direction_;  // +1 when the figure stands to the right of the bow, -1 to its left
};
