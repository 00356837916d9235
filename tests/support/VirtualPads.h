#pragma once

// Game controllers made up in the test through SDL's virtual joysticks (no device needed), read as the window
// reads real ones: SDL's events through GamePads into the Controls. The fixture starts SDL's controller
// subsystem on the dummy video driver and puts everything back after.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/internal/Controls.h"
#include "platform/internal/GamePads.h"
#include "tests/support/DriverFixture.h"

namespace padtest {

// A virtual controller's buttons and axes are SDL's own, in order.
constexpr int kButtons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
constexpr int kAxes = SDL_CONTROLLER_AXIS_MAX;

class VirtualPads {
public:
    VirtualPads() : video_("SDL_VIDEODRIVER", "dummy") {
        started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_VIDEO) == 0;
        EXPECT_TRUE(started_) << SDL_GetError();
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
    }
    ~VirtualPads() {
        pads_.reset();
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
        if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_VIDEO);
    }
    VirtualPads(const VirtualPads&) = delete;
    VirtualPads& operator=(const VirtualPads&) = delete;

    // Whether a real joystick is plugged into this machine (then the pads' numbers are not the test's to know).
    bool realOnePresent() const {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (!SDL_JoystickIsVirtual(i)) return true;
        return false;
    }

    // Plugs in a controller; its SDL instance id.
    SDL_JoystickID attach(std::vector<int>* rumbles = nullptr) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = kAxes;
        desc.nbuttons = kButtons;
        desc.button_mask = (1u << kButtons) - 1;
        desc.axis_mask = (1u << kAxes) - 1;
        if (rumbles) {
            desc.userdata = rumbles;
            desc.Rumble = [](void* list, Uint16 low, Uint16) {
                static_cast<std::vector<int>*>(list)->push_back(low);
                return 0;
            };
        }
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        joysticks_.push_back(id);
        return id;
    }
    void detach(SDL_JoystickID id) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                EXPECT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
            }
        }
    }
    static void button(SDL_JoystickID id, SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(id), b, down ? 1 : 0);
    }
    static void axis(SDL_JoystickID id, SDL_GameControllerAxis a, int value) {
        SDL_JoystickSetVirtualAxis(SDL_JoystickFromInstanceID(id), a, static_cast<Sint16>(value));
    }

    // SDL's events so far (a virtual joystick's changes reach them as SDL updates its joysticks), through the
    // pads into the controls, at game time t.
    void deliver(platform::Controls& controls, double t) {
        if (!pads_) pads_ = std::make_unique<platform::GamePads>();
        SDL_JoystickUpdate();
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (auto pad = pads_->translate(e)) controls.pad(*pad, t);
    }
    platform::GamePads* pads() { return pads_.get(); }

private:
    ScopedEnv video_;
    bool started_ = false;
    std::vector<SDL_JoystickID> joysticks_;
    std::unique_ptr<platform::GamePads> pads_;
};

}  // namespace padtest
