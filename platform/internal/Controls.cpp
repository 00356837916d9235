#include "platform/internal/Controls.h"

namespace platform {

namespace {
Controls* gCurrent = nullptr;
}  // namespace

Controls::Controls(const GameHooks& hooks, Sink sink, ScriptRecorder* recorder)
    : hooks_(hooks), sink_(std::move(sink)), recorder_(recorder) {
    gCurrent = this;
}

Controls::~Controls() {
    if (gCurrent == this) gCurrent = nullptr;
}

Controls* Controls::current() { return gCurrent; }

void Controls::key(const KeyPress&, bool, double) {}
void Controls::scriptKey(SDL_Scancode, bool, double) {}
void Controls::pad(const PadEvent&, double) {}
void Controls::pointerUsed() {}
void Controls::touchCancelled() {}
std::vector<PadInfo> Controls::pads() const { return {}; }
std::optional<PadLayout> Controls::layoutInUse() const { return std::nullopt; }
void Controls::rumble(float, double) {}

}  // namespace platform
