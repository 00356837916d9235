#include "online/KSMatchDigest.h"

#include <cmath>
#include <cstdio>

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "player/KSPlayer.h"

namespace {

// A hundredth of a point is finer than anything on the screen, and coarse enough that the last bits of a float,
// which a different build of the same arithmetic may round otherwise, do not show.
void appendNumber(std::string& out, double value) {
    char buf[48];
    const double rounded = std::round(value * 100.0) / 100.0;
    std::snprintf(buf, sizeof buf, "%.2f", rounded == 0 ? 0.0 : rounded);
    out += buf;
}

}  // namespace

std::string matchDigestText(const KSGameView& match) {
    std::string text = "shots=" + std::to_string(match.shots());
    auto current = KSPlayer::currentPlayer();
    text += " turn=" + std::to_string(current ? current->playerId() : -1);
    text += " over=" + std::string(match.isGameOver() ? "1" : "0");
    for (const auto& figure : KSPlayer::players()) {
        text += " health" + std::to_string(figure->playerId()) + "=";
        appendNumber(text, figure->health());
    }
    text += " arrows=";
    if (match.arrows_) {
        bool first = true;
        for (const auto& view : match.arrows_->subviews()) {
            auto arrow = std::dynamic_pointer_cast<KSArrow>(view);
            if (!arrow) continue;
            if (!first) text += ';';
            first = false;
            const platform::Point p = arrow->trackedPoint();
            appendNumber(text, p.x);
            text += ',';
            appendNumber(text, p.y);
        }
    }
    return text;
}

std::uint64_t fnv1a64(const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::uint64_t matchDigest(const KSGameView& match) { return fnv1a64(matchDigestText(match)); }
