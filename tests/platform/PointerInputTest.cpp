// The window's mouse and fingers turned into one touch at a time, on events made up here rather than pushed
// through SDL's queue.

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "platform/internal/Letterbox.h"
#include "platform/internal/PointerInput.h"

using namespace platform;

namespace {

using Kind = PointerEvent::Kind;
using Touch = TouchAction::Kind;

// Replays one session in which each step starts from the active pointer the step before it
// returned. The rows therefore depend on their order: a finger is ignored at one row because the
// mouse took the touch two rows earlier or less.
TEST(PointerInput, OnePointerAtATimeAndOnlyStartingOnTheScreen) {
    // A window twice as wide as the screen is tall: the screen sits 240 pixels in, black bars on both sides.
    const render::Letterbox fit = render::fitScreen(960, 320);
    struct Step {
        const char* what;
        // Kind, pointer id and a position in output pixels. The mouse has the id −1, and the other
        // ids are fingers.
        PointerEvent event;
        std::optional<TouchAction> touch;
        // The pointer that holds the touch once the step is done, or nothing when the next press
        // may start one.
        std::optional<long long> activeAfter;
    };
    // At scale 1 the mapping just takes 240 off x: a press at 250 begins at 10. Once a touch has
    // begun it is followed anywhere without clamping, so a drag to (100, 330) reports (−140, 330)
    // and a release at x 900 reports 660. If the release in the bar were dropped, the touch would
    // never end.
    const Step steps[] = {
        {"a press in the bar", {Kind::Down, -1, 100, 50}, std::nullopt, std::nullopt},
        {"a move without a touch", {Kind::Move, -1, 300, 50}, std::nullopt, std::nullopt},
        {"the mouse presses on the screen", {Kind::Down, -1, 250, 40}, TouchAction{Touch::Began, {10, 40}}, -1},
        {"a finger while the mouse holds the touch", {Kind::Down, 3, 500, 100}, std::nullopt, -1},
        {"that finger moves", {Kind::Move, 3, 510, 100}, std::nullopt, -1},
        {"the mouse drags off the screen", {Kind::Move, -1, 100, 330}, TouchAction{Touch::Moved, {-140, 330}}, -1},
        {"the finger lifts", {Kind::Up, 3, 510, 100}, std::nullopt, -1},
        {"the mouse lets go in the bar", {Kind::Up, -1, 900, 10}, TouchAction{Touch::Ended, {660, 10}}, std::nullopt},
        {"a release nobody pressed", {Kind::Up, -1, 300, 10}, std::nullopt, std::nullopt},
        {"a finger presses", {Kind::Down, 7, 480, 160}, TouchAction{Touch::Began, {240, 160}}, 7},
        {"the mouse presses meanwhile", {Kind::Down, -1, 300, 100}, std::nullopt, 7},
        {"the finger lifts", {Kind::Up, 7, 480, 160}, TouchAction{Touch::Ended, {240, 160}}, std::nullopt},
    };
    std::optional<long long> active;
    for (const Step& s : steps) {
        const PointerStep got = translatePointer(s.event, fit, active);
        EXPECT_EQ(got.touch, s.touch) << s.what;
        EXPECT_EQ(got.active, s.activeAfter) << s.what;
        // Carries on with the returned pointer, not the expected one, so a wrong step also shows
        // in the rows that follow it.
        active = got.active;
    }
}

TEST(PointerInput, SDLEventsBecomePointerEventsInOutputPixels) {
    // The event is zeroed first, so fields the helper does not set have a known value. Presses and
    // releases share the button member of SDL's union.
    auto mouse = [](Uint32 type, Uint8 button, Uint32 which, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    };
    auto motion = [](Uint32 state, Uint32 which, int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.state = state;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    };
    // SDL gives finger positions as fractions of the window from 0 to 1, unlike the whole window
    // units of the mouse.
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    struct Case {
        const char* what;
        SDL_Event event;
        std::optional<PointerEvent> want;
    };
    // A display of two pixels per window unit, its output 960 × 640 pixels.
    const Case cases[] = {
        {"left press", mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 10, 20), PointerEvent{Kind::Down, -1, 20, 40}},
        {"left release", mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 30, 40), PointerEvent{Kind::Up, -1, 60, 80}},
        {"right press", mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 10, 20), std::nullopt},
        {"the mouse SDL makes from a finger", mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID, 5, 5),
         std::nullopt},
        {"drag", motion(SDL_BUTTON_LMASK, 0, 7, 8), PointerEvent{Kind::Move, -1, 14, 16}},
        {"motion without the button", motion(0, 0, 7, 8), std::nullopt},
        {"finger down", finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f), PointerEvent{Kind::Down, 3, 480, 160}},
        {"finger motion", finger(SDL_FINGERMOTION, 3, 0.25f, 0.5f), PointerEvent{Kind::Move, 3, 240, 320}},
        {"finger up", finger(SDL_FINGERUP, 3, 1, 1), PointerEvent{Kind::Up, 3, 960, 640}},
        {"a finger id with the top bit set is not the mouse", finger(SDL_FINGERDOWN, -1, 0, 0),
         PointerEvent{Kind::Down, 0x7fffffffffffffffLL, 0, 0}},
        {"a key", key, std::nullopt},
    };
    for (const Case& c : cases) {
        // The two kinds of position scale differently. The mouse is multiplied by the 2 pixels per
        // unit, so (10, 20) becomes (20, 40); a finger is multiplied by the output size, so (0.5,
        // 0.25) becomes (480, 160). The finger id −1 must lose its top bit, or it would pass for
        // the mouse.
        const auto got = pointerEventFrom(c.event, 2, 960, 640);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        // The assertion above has made both sides agree, so an empty result here was also the
        // wanted one and has nothing to compare.
        if (!got) continue;
        EXPECT_EQ(got->kind, c.want->kind) << c.what;
        EXPECT_EQ(got->pointer, c.want->pointer) << c.what;
        EXPECT_FLOAT_EQ(got->x, c.want->x) << c.what;
        EXPECT_FLOAT_EQ(got->y, c.want->y) << c.what;
    }
}

}  // namespace
