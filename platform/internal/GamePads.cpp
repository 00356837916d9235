#include "platform/internal/GamePads.h"

#include <cmath>
#include <cstdlib>

#include "platform/Log.h"
#include "platform/internal/SmallFile.h"

namespace platform {

namespace {

// How a controller names itself in the log: its name and the GUID a mapping line would start with.
std::string describeDevice(int deviceIndex) {
    const char* name = SDL_JoystickNameForIndex(deviceIndex);
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(deviceIndex), guid, sizeof guid);
    return std::string("\"") + (name ? name : "unnamed") + "\" (" + guid + ")";
}

}  // namespace

int addControllerMappings(const std::string& path) {
    // The file is the user's, and anything may stand under its name: it is looked at before it is read, so that a
    // named pipe cannot hold the start for ever, nor a device or a huge file fill the memory.
    const SmallFile file = readSmallFile(path, kControllerDbLimit);
    if (file.status == SmallFile::Status::Missing) {
        log("controller mappings: %@ does not exist; SDL's own mappings are used", path);
        return 0;
    }
    if (file.status == SmallFile::Status::Refused) {
        log("controller mappings: %@ %@; SDL's own mappings are used", path, file.reason);
        return 0;
    }
    int added = 0;
    if (!file.text.empty()) {
        // SDL skips the lines it cannot read and those for other systems.
        SDL_RWops* rw = SDL_RWFromConstMem(file.text.data(), static_cast<int>(file.text.size()));
        added = rw ? SDL_GameControllerAddMappingsFromRW(rw, 1) : -1;
        if (added < 0) {
            log("controller mappings: %@ cannot be read (%@); SDL's own mappings are used", path,
                std::string(SDL_GetError()));
            return 0;
        }
    }
    log("controller mappings: %d added from %@", added, path);
    return added;
}

GamePads::GamePads() {
    const char* path = std::getenv("KESTRIN_CONTROLLER_DB");
    if (path && path[0]) addControllerMappings(path);
}

GamePads::~GamePads() {
    for (SDL_GameController* c : pads_) {
        if (c) SDL_GameControllerClose(c);
    }
}

PadLayout GamePads::layoutOf(SDL_GameControllerType type) {
    switch (type) {
        case SDL_CONTROLLER_TYPE_PS3:
        case SDL_CONTROLLER_TYPE_PS4:
        case SDL_CONTROLLER_TYPE_PS5: return PadLayout::PlayStation;
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return PadLayout::Nintendo;
        default: return PadLayout::Xbox;
    }
}

std::optional<PadEvent> GamePads::translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: return added(e.cdevice.which);
        case SDL_CONTROLLERDEVICEREMOVED: return removed(e.cdevice.which);
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const auto pad = numberOf(e.cbutton.which);
            if (!pad) return std::nullopt;
            PadEvent out;
            out.kind = PadEvent::Kind::Button;
            out.pad = *pad;
            out.control = e.cbutton.button;
            out.down = e.cbutton.state == SDL_PRESSED;
            return out;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const auto pad = numberOf(e.caxis.which);
            if (!pad) return std::nullopt;
            PadEvent out;
            out.kind = PadEvent::Kind::Axis;
            out.pad = *pad;
            out.control = e.caxis.axis;
            out.value = e.caxis.value;
            return out;
        }
        case SDL_JOYDEVICEADDED:
            // A controller SDL can map comes again as SDL_CONTROLLERDEVICEADDED; any other joystick is not for the
            // game, but the player should learn why it does nothing.
            if (!SDL_IsGameController(e.jdevice.which)) ignore(e.jdevice.which, "has no controller mapping");
            return std::nullopt;
        case SDL_JOYDEVICEREMOVED: ignored_.erase(e.jdevice.which); return std::nullopt;
        default: return std::nullopt;
    }
}

std::optional<PadEvent> GamePads::added(int deviceIndex) {
    // SDL tells of a controller more than once (at the start, and again when a mapping comes for it), and the
    // index it gives is where the device stood when the event was sent: the instance id is what is kept.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || numbers_.count(id)) return std::nullopt;
    int number = 0;
    while (number < kMostPads && pads_[number]) ++number;
    if (number == kMostPads) {
        ignore(deviceIndex, "came with " + std::to_string(kMostPads) + " pads in use already");
        return std::nullopt;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        log("game controller %@ cannot be opened (%@); it is not used", describeDevice(deviceIndex),
            std::string(SDL_GetError()));
        return std::nullopt;
    }
    const SDL_JoystickID opened = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (opened != id) {
        // Another device took the index in between; its own event comes.
        SDL_GameControllerClose(controller);
        return std::nullopt;
    }
    pads_[number] = controller;
    numbers_[id] = number;
    PadEvent out;
    out.kind = PadEvent::Kind::Add;
    out.pad = number;
    out.layout = layoutOf(SDL_GameControllerGetType(controller));
    log("game controller %@ is pad %d", describeDevice(deviceIndex), number);
    return out;
}

std::optional<PadEvent> GamePads::removed(SDL_JoystickID id) {
    const auto pad = numberOf(id);
    if (!pad) return std::nullopt;
    SDL_GameControllerClose(pads_[*pad]);
    pads_[*pad] = nullptr;
    numbers_.erase(id);
    PadEvent out;
    out.kind = PadEvent::Kind::Remove;
    out.pad = *pad;
    return out;
}

std::optional<int> GamePads::numberOf(SDL_JoystickID id) const {
    const auto it = numbers_.find(id);
    if (it == numbers_.end()) return std::nullopt;
    return it->second;
}

void GamePads::ignore(int deviceIndex, const std::string& why) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || !ignored_.insert(id).second) return;
    log("game controller %@ %@; it is not used", describeDevice(deviceIndex), why);
}

bool GamePads::rumble(int pad, float strength, double seconds) {
    if (pad < 0 || pad >= kMostPads || !pads_[pad]) return false;
    SDL_GameController* controller = pads_[pad];
    if (!SDL_GameControllerHasRumble(controller)) return false;
    // Written so that a NaN comes out as nothing at all.
    const float s = strength > 0 ? std::fmin(strength, 1.0f) : 0.0f;
    const auto level = static_cast<Uint16>(std::lround(s * 0xFFFF));
    const double ms = seconds > 0 ? std::fmin(seconds * 1000.0, 60000.0) : 0.0;
    return SDL_GameControllerRumble(controller, level, level, static_cast<Uint32>(std::lround(ms))) == 0;
}

std::vector<std::optional<std::string>> GamePads::devicePaths() const {
    std::vector<std::optional<std::string>> paths;
    for (SDL_GameController* c : pads_) {
        if (!c) continue;
        const char* path = SDL_GameControllerPath(c);
        paths.push_back(path && path[0] ? std::optional<std::string>(path) : std::nullopt);
    }
    return paths;
}

}  // namespace platform
