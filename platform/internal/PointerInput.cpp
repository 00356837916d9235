/*
 * Turns SDL's mouse and finger events into the single touch the game follows. pointerEventFrom
 * filters an event and puts its position in window pixels; translatePointer then decides whether
 * that pointer may begin, move or end the touch. Neither keeps any state, so the caller must pass
 * the returned active pointer back in with the next event.
 */
#include "platform/internal/PointerInput.h"

namespace platform {

PointerStep translatePointer(const PointerEvent& event, const render::Letterbox& fit, std::optional<long long> active) {
    // Starts as no touch and an unchanged owner, so a case that breaks early ignores the event.
    PointerStep step{std::nullopt, active};
    switch (event.kind) {
        case PointerEvent::Kind::Down: {
            if (active) break;
            auto p = fit.toScreen(event.x, event.y);
            // A press on the bars claims nothing, so that pointer's later moves are ignored even
            // once it slides onto the screen.
            if (!p) break;
            step.active = event.pointer;
            step.touch = TouchAction{TouchAction::Kind::Began, *p};
            break;
        }
        case PointerEvent::Kind::Move:
            // An empty active equals no pointer id, so moves without a touch are dropped too; with
            // 5 active, a move from 7 is ignored.
            if (active != event.pointer) break;
            step.touch = TouchAction{TouchAction::Kind::Moved, fit.toScreenUnclamped(event.x, event.y)};
            break;
        case PointerEvent::Kind::Up:
            if (active != event.pointer) break;
            step.active.reset();
            step.touch = TouchAction{TouchAction::Kind::Ended, fit.toScreenUnclamped(event.x, event.y)};
            break;
    }
    return step;
}

std::optional<PointerEvent> pointerEventFrom(const SDL_Event& e, float pixelsPerWindowUnit, int outputWidth,
                                             int outputHeight) {
    const float k = pixelsPerWindowUnit;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // A finger also arrives as its own finger event, so taking SDL's made-up mouse event
            // would report it twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return std::nullopt;
            return PointerEvent{e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, -1,
                                e.button.x * k, e.button.y * k};
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) return std::nullopt;
            return PointerEvent{PointerEvent::Kind::Move, -1, e.motion.x * k, e.motion.y * k};
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const auto kind = e.type == SDL_FINGERDOWN     ? PointerEvent::Kind::Down
                              : e.type == SDL_FINGERMOTION ? PointerEvent::Kind::Move
                                                           : PointerEvent::Kind::Up;
            // Finger ids are never negative here, so that none is taken for the mouse.
            const long long id = static_cast<long long>(e.tfinger.fingerId) & 0x7fffffffffffffffLL;
            // Normalised positions need no density factor: x 0.5 on an output 1080 pixels wide
            // gives 540.
            return PointerEvent{kind, id, e.tfinger.x * outputWidth, e.tfinger.y * outputHeight};
        }
        default:
            return std::nullopt;
    }
}

}  // namespace platform
