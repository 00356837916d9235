// The game controllers through SDL's virtual joysticks: numbers as pads come and go, their buttons and axes, rumble,
// joysticks the game leaves alone, and the mappings file the player names.

#include "platform/internal/GamePads.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/ScratchFolder.h"

namespace platform {

// GoogleTest finds this by the argument's namespace, so it has to stand in platform beside
// PadEvent; a failed comparison then prints an event's fields instead of its raw bytes.
void PrintTo(const PadEvent& e, std::ostream* os) {
    // The kind's own value is the index, so the names must keep the order of PadEvent::Kind, and a
    // new kind needs a name here as well.
    static const char* const kinds[] = {"Add", "Remove", "Button", "Axis"};
    *os << kinds[static_cast<int>(e.kind)] << " pad " << e.pad << " control " << e.control << " down " << e.down
        << " value " << e.value << " layout " << static_cast<int>(e.layout);
}

}  // namespace platform

namespace {

using platform::GamePads;
using platform::PadEvent;
using platform::PadLayout;

// The layout defaults to Xbox because that is what a virtual pad without a maker's ids is reported
// as.
PadEvent add(int pad, PadLayout layout = PadLayout::Xbox) {
    PadEvent e;
    e.kind = PadEvent::Kind::Add;
    e.pad = pad;
    e.layout = layout;
    return e;
}

PadEvent remove(int pad) {
    PadEvent e;
    e.kind = PadEvent::Kind::Remove;
    e.pad = pad;
    return e;
}

// The control is SDL's button number unchanged, which is how translate is expected to hand it on.
PadEvent button(int pad, SDL_GameControllerButton b, bool down) {
    PadEvent e;
    e.kind = PadEvent::Kind::Button;
    e.pad = pad;
    e.control = b;
    e.down = down;
    return e;
}

PadEvent axis(int pad, SDL_GameControllerAxis a, int value) {
    PadEvent e;
    e.kind = PadEvent::Kind::Axis;
    e.pad = pad;
    e.control = a;
    e.value = value;
    return e;
}

using Events = std::vector<PadEvent>;

// A virtual controller's buttons are SDL's own, in order: button i of the joystick is SDL_GameControllerButton i.
constexpr int kButtons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
// The sticks' four axes and the two triggers.
constexpr int kAxes = SDL_CONTROLLER_AXIS_MAX;

// What attach tells SDL of a joystick. Left as it stands, it is a controller with no maker's ids,
// no name of its own and no motor.
struct VirtualPad {
    Uint16 type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    Uint16 vendor = 0;
    Uint16 product = 0;
    const char* name = nullptr;
    bool rumbles = false;
};

// Joysticks are attached to SDL itself, SDL's events go through GamePads in drain, and the tests
// compare what comes out. The environment has to be set before SDL starts, and SDL has to run
// before the pads are made; TearDown goes back the other way.
class GamePadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        video_.emplace("SDL_VIDEODRIVER", "dummy");
        // The variable ends up unset, so the pads look for no mappings file unless a test names
        // one, as ControllerDbTest does.
        db_.emplace("KESTRIN_CONTROLLER_DB", "");
        ::unsetenv("KESTRIN_CONTROLLER_DB");
        // The sink holds this fixture's address, so TearDown has to take it out again before the
        // fixture is gone.
        platform::setLogSink([this](const std::string& line) { log_.push_back(line); });
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Set only once SDL has started: TearDown runs even when the line above fails, and must
        // then not quit what never began.
        started_ = true;
        // Whatever another test left in SDL's queue is not these pads'.
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
        // A real joystick could take number 0, and the tests expect exact numbers. Skipping here,
        // after started_ is set, still lets TearDown quit SDL.
        if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a joystick is plugged into this machine: the numbers are its";
    }
    // The pads go first, while SDL still runs and their joysticks are still attached.
    void TearDown() override {
        pads_.reset();
        // Counted downwards, because detaching a joystick moves those after it down by one index.
        // Real joysticks are passed over.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        }
        if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_VIDEO);
        // Detaching and quitting leave events of their own in the queue.
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
        platform::setLogSink({});
        db_.reset();
        video_.reset();
    }

    // Made on first use, so a test can attach joysticks or name a mappings file before the pads
    // exist, or call this first to have them wait for what is plugged in.
    GamePads& pads() {
        if (!pads_) pads_.emplace();
        return *pads_;
    }

    // Gives the instance id rather than the device index: an index shifts as other joysticks come
    // and go, while the id stays with its joystick. The Add event is not seen until the next
    // drain.
    SDL_JoystickID attach(const VirtualPad& pad = {}) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = pad.type;
        desc.naxes = kAxes;
        desc.nbuttons = kButtons;
        desc.vendor_id = pad.vendor;
        desc.product_id = pad.product;
        desc.name = pad.name;
        // One bit for each button and axis: 15 buttons make the mask 0x7FFF and 6 axes 0x3F. Any
        // other type of joystick has the same buttons and axes but no masks, and SDL finds no
        // mapping for it.
        if (pad.type == SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
            desc.button_mask = (1u << kButtons) - 1;
            desc.axis_mask = (1u << kAxes) - 1;
        }
        if (pad.rumbles) {
            // SDL takes a plain C function, so the lambda can capture nothing and gets the fixture
            // through userdata. Returning 0 tells SDL that the rumble worked.
            desc.userdata = this;
            desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
                static_cast<GamePadsTest*>(self)->rumbles_.emplace_back(low, high);
                return 0;
            };
        }
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        return SDL_JoystickGetDeviceInstanceID(index);
    }

    // The way back from an id to today's device index, which detaching and the "added" events
    // need; -1 when no attached joystick has the id.
    static int indexOf(SDL_JoystickID id) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
        }
        return -1;
    }

    // An id already detached gives index -1, which SDL refuses, so detaching twice fails the test.
    static void detach(SDL_JoystickID id) { EXPECT_EQ(SDL_JoystickDetachVirtual(indexOf(id)), 0) << SDL_GetError(); }

    // SDL's events so far, through the pads.
    Events drain() {
        Events out;
        SDL_Event e;
        // Polling also makes SDL look at its joysticks, so what was attached or detached since the
        // last drain turns up here. Events that translate to nothing, such as the raw joystick
        // ones beside the controller's, are dropped.
        while (SDL_PollEvent(&e)) {
            if (auto p = pads().translate(e)) out.push_back(*p);
        }
        return out;
    }

    // All the lines holding the text, not just the first, so that a test can check that something
    // was said once.
    std::vector<std::string> logged(const std::string& part) const {
        std::vector<std::string> out;
        for (const auto& line : log_) {
            if (line.find(part) != std::string::npos) out.push_back(line);
        }
        return out;
    }

    // Optional, so that SetUp and TearDown decide when each begins and ends instead of the
    // fixture's constructor and destructor.
    std::optional<ScopedEnv> video_, db_;
    std::optional<GamePads> pads_;
    std::vector<std::string> log_;
    // The low and high motor strengths SDL asked for, in order, from all the pads attached with
    // rumbles set.
    std::vector<std::pair<Uint16, Uint16>> rumbles_;
    bool started_ = false;
};

TEST_F(GamePadsTest, APadTakesTheLowestFreeNumberAndGivesItBackWhenUnplugged) {
    // Made before any joystick is there, so each pad below is plugged in while the pads are
    // already running.
    pads();
    const SDL_JoystickID first = attach();
    EXPECT_EQ(drain(), Events{add(0)});
    const SDL_JoystickID second = attach();
    EXPECT_EQ(drain(), Events{add(1)});
    detach(first);
    EXPECT_EQ(drain(), Events{remove(0)});
    // Number 1 is still the second pad's, so the third gets 0, the lowest free, and not 2.
    const SDL_JoystickID third = attach();
    EXPECT_EQ(drain(), Events{add(0)});
    detach(second);
    EXPECT_EQ(drain(), Events{remove(1)});
    const SDL_JoystickID fourth = attach();
    EXPECT_EQ(drain(), Events{add(1)});
    detach(third);
    detach(fourth);
    EXPECT_EQ(drain(), (Events{remove(0), remove(1)}));
}

TEST_F(GamePadsTest, PadsPresentAtTheStartAreNumberedAndASecondAnnouncementChangesNothing) {
    const SDL_JoystickID first = attach();
    attach();
    EXPECT_EQ(drain(), (Events{add(0), add(1)}));
    SDL_Event again{};
    again.type = SDL_CONTROLLERDEVICEADDED;
    // In an "added" event `which` is a device index; in the removal, button and axis events it is
    // an instance id.
    again.cdevice.which = indexOf(first);
    EXPECT_EQ(pads().translate(again), std::nullopt);
    // Number 2 shows that the repeated announcement used up no number.
    attach();
    EXPECT_EQ(drain(), Events{add(2)});
}

TEST_F(GamePadsTest, DevicePathsAreThoseOfTheOpenPads) {
    using Paths = std::vector<std::optional<std::string>>;
    EXPECT_EQ(pads().devicePaths(), Paths{});
    const SDL_JoystickID first = attach();
    attach();
    drain();
    // A virtual pad has no device file.
    EXPECT_EQ(pads().devicePaths(), (Paths{std::nullopt, std::nullopt}));
    // The list closes up: one entry is left, with no empty place kept for number 0.
    detach(first);
    drain();
    EXPECT_EQ(pads().devicePaths(), Paths{std::nullopt});
}

TEST_F(GamePadsTest, EventsOfControllersNotOpenedAreIgnored) {
    const SDL_JoystickID pad = attach();
    EXPECT_EQ(drain(), Events{add(0)});
    // SDL hands out instance ids by counting up, so one this far ahead belongs to no joystick
    // here.
    const SDL_JoystickID stranger = pad + 100;
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = stranger;
    EXPECT_EQ(pads().translate(e), std::nullopt);
    e = {};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = stranger;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    e.cbutton.state = SDL_PRESSED;
    EXPECT_EQ(pads().translate(e), std::nullopt);
    // Clearing the event leaves the axis at 0, which is SDL_CONTROLLER_AXIS_LEFTX, the axis
    // expected once the event is the open pad's.
    e = {};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = stranger;
    e.caxis.value = 1000;
    EXPECT_EQ(pads().translate(e), std::nullopt);
    // The same events of the pad that is open are its own; once it is gone, they are a stranger's too.
    e.caxis.which = pad;
    EXPECT_EQ(pads().translate(e), axis(0, SDL_CONTROLLER_AXIS_LEFTX, 1000));
    detach(pad);
    EXPECT_EQ(drain(), Events{remove(0)});
    EXPECT_EQ(pads().translate(e), std::nullopt);
    e = {};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = pad;
    EXPECT_EQ(pads().translate(e), std::nullopt);
}

TEST_F(GamePadsTest, ButtonsAndAxesArriveWithSdlsNames) {
    // This pad only takes number 0, so that the events below must carry the second pad's number
    // and cannot pass with a default of 0.
    attach();
    const SDL_JoystickID id = attach();
    EXPECT_EQ(drain(), (Events{add(0), add(1)}));
    // SDL finds only opened joysticks by id, and the pads open theirs when the Add event is
    // translated, so the drain has to come first.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(joystick, nullptr);

    // This only stores the new state; SDL_JoystickUpdate is what turns it into events.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickUpdate();
    EXPECT_EQ(drain(), Events{button(1, SDL_CONTROLLER_BUTTON_A, true)});
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_PRESSED);
    SDL_JoystickUpdate();
    EXPECT_EQ(drain(), (Events{button(1, SDL_CONTROLLER_BUTTON_A, false),
                               button(1, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true)}));

    // A stick's value comes through unchanged over the whole range, -32768 included, unlike a
    // trigger's below.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 20000);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    SDL_JoystickUpdate();
    EXPECT_EQ(drain(),
              (Events{axis(1, SDL_CONTROLLER_AXIS_LEFTX, 20000), axis(1, SDL_CONTROLLER_AXIS_RIGHTY, -32768)}));
    // A trigger is a joystick axis from its least at rest to its most, and the pad's from 0 to 32767.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickUpdate();
    EXPECT_EQ(drain(), Events{axis(1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767)});
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    SDL_JoystickUpdate();
    EXPECT_EQ(drain(), Events{axis(1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0)});
}

TEST_F(GamePadsTest, LayoutFollowsTheMaker) {
    // Only the PlayStation and Nintendo types have layouts of their own; the others here, the
    // unknown type among them, count as Xbox.
    const std::pair<SDL_GameControllerType, PadLayout> table[] = {
        {SDL_CONTROLLER_TYPE_UNKNOWN, PadLayout::Xbox},
        {SDL_CONTROLLER_TYPE_XBOX360, PadLayout::Xbox},
        {SDL_CONTROLLER_TYPE_XBOXONE, PadLayout::Xbox},
        {SDL_CONTROLLER_TYPE_PS3, PadLayout::PlayStation},
        {SDL_CONTROLLER_TYPE_PS4, PadLayout::PlayStation},
        {SDL_CONTROLLER_TYPE_PS5, PadLayout::PlayStation},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, PadLayout::Nintendo},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT, PadLayout::Nintendo},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT, PadLayout::Nintendo},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, PadLayout::Nintendo},
        {SDL_CONTROLLER_TYPE_VIRTUAL, PadLayout::Xbox},
        {SDL_CONTROLLER_TYPE_AMAZON_LUNA, PadLayout::Xbox},
        {SDL_CONTROLLER_TYPE_GOOGLE_STADIA, PadLayout::Xbox},
        {SDL_CONTROLLER_TYPE_NVIDIA_SHIELD, PadLayout::Xbox},
    };
    for (const auto& [type, layout] : table) EXPECT_EQ(GamePads::layoutOf(type), layout) << "type " << type;

    // A pad says what it is by its maker's USB ids: a DualShock 4 and a Switch Pro Controller.
    VirtualPad ps4;
    ps4.vendor = 0x054C;
    ps4.product = 0x09CC;
    VirtualPad switchPro;
    switchPro.vendor = 0x057E;
    switchPro.product = 0x2009;
    attach(ps4);
    attach(switchPro);
    attach();
    EXPECT_EQ(drain(), (Events{add(0, PadLayout::PlayStation), add(1, PadLayout::Nintendo), add(2, PadLayout::Xbox)}));
}

TEST_F(GamePadsTest, RumbleReachesAPadThatHasIt) {
    VirtualPad rumbling;
    rumbling.rumbles = true;
    attach(rumbling);
    const SDL_JoystickID still = attach();
    EXPECT_EQ(drain(), (Events{add(0), add(1)}));

    // Both motors get the strength times 0xFFFF, rounded: 0.5 makes 32767.5 and so 0x8000, where
    // cutting off the fraction would give 0x7FFF. Strengths outside 0 to 1 are brought to the
    // nearer end. Neighbouring calls differ on purpose, since SDL does not pass on a strength the
    // pad already has.
    EXPECT_TRUE(pads().rumble(0, 1.0f, 0.25));
    EXPECT_TRUE(pads().rumble(0, 0.5f, 0.1));
    EXPECT_TRUE(pads().rumble(0, 7.0f, 0.1));   // as strong as it goes
    EXPECT_TRUE(pads().rumble(0, -1.0f, 0.1));  // stops it
    const std::vector<std::pair<Uint16, Uint16>> expected = {
        {0xFFFF, 0xFFFF}, {0x8000, 0x8000}, {0xFFFF, 0xFFFF}, {0, 0}};
    EXPECT_EQ(rumbles_, expected);

    EXPECT_FALSE(pads().rumble(1, 1.0f, 0.25));  // a pad without a motor
    EXPECT_FALSE(pads().rumble(2, 1.0f, 0.25));  // no such pad
    EXPECT_FALSE(pads().rumble(-1, 1.0f, 0.25));
    // Numbers run from 0 to kMostPads - 1, so this is the first one past the end.
    EXPECT_FALSE(pads().rumble(platform::kMostPads, 1.0f, 0.25));
    detach(still);
    EXPECT_EQ(drain(), Events{remove(1)});
    EXPECT_FALSE(pads().rumble(1, 1.0f, 0.25));
    // None of the refused calls reached the first pad's motors instead.
    EXPECT_EQ(rumbles_.size(), expected.size());
}

TEST_F(GamePadsTest, AJoystickWithoutMappingIsNamedOnceAndLeftAlone) {
    VirtualPad stick;
    stick.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    stick.name = "Kestrin Test Stick";
    const SDL_JoystickID id = attach(stick);
    EXPECT_EQ(drain(), Events{});
    SDL_Event again{};
    // SDL announces a joystick without a mapping by this event alone, so the pads have to listen
    // to it to name the stick. Sent a second time, it must not add a second line to the log.
    again.type = SDL_JOYDEVICEADDED;
    again.jdevice.which = indexOf(id);
    EXPECT_EQ(pads().translate(again), std::nullopt);
    const auto lines = logged("Kestrin Test Stick");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no controller mapping"), std::string::npos) << lines[0];
    // A controller after it is the first pad.
    attach();
    EXPECT_EQ(drain(), Events{add(0)});
    // A controller is announced as a plain joystick too, and that must not get it logged as one
    // without a mapping.
    EXPECT_EQ(logged("no controller mapping").size(), 1u);
}

TEST_F(GamePadsTest, PadsPastTheMostAreLeftAlone) {
    Events expected;
    for (int i = 0; i < platform::kMostPads; ++i) {
        attach();
        expected.push_back(add(i));
    }
    VirtualPad extra;
    extra.name = "One Pad Too Many";
    // Attached last, when every number from 0 to kMostPads - 1 is taken, so it gets a line in the
    // log and no Add event.
    attach(extra);
    EXPECT_EQ(drain(), expected);
    const auto lines = logged("One Pad Too Many");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not used"), std::string::npos) << lines[0];
}

// The mappings file, as whatever stands under the name KESTRIN_CONTROLLER_DB gives.
constexpr const char* kMadeUpGuid = "03000000fe1c0000e0a1000001000000";
// It starts with the GUID that mapped() looks up, and names Linux because SDL skips lines meant
// for another system.
const std::string kMappingLine = std::string(kMadeUpGuid) +
                                 ",Kestrin Test Pad,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,platform:Linux,\n";

// One thing that may stand under the file's name, and what should come of it.
struct DbCase {
    // Also the end of the test's name, where GoogleTest allows only letters, digits and
    // underscores.
    const char* name;
    std::function<void(const std::string& path)> make;  // puts it there
    const char* said;                                    // in the one line the log gets
    // Whether SDL knows the made-up pad's mapping afterwards.
    bool added;
};

class ControllerDbTest : public GamePadsTest, public ::testing::WithParamInterface<DbCase> {
protected:
    // Asks SDL itself rather than the pads. The name is checked as well, so that some other
    // mapping SDL may give for the GUID does not count. The string is the caller's to free, and
    // null when there is no mapping.
    static bool mapped() {
        char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(kMadeUpGuid));
        const bool found = mapping && std::string(mapping).find("Kestrin Test Pad") != std::string::npos;
        SDL_free(mapping);
        return found;
    }
};

TEST_P(ControllerDbTest, IsReadOnlyAsASmallRegularFile) {
    ScratchFolder scratch("kestrin-pads");
    ASSERT_FALSE(scratch.path().empty());
    const std::string path = (scratch.path() / "gamecontrollerdb.txt").string();
    // The file and the variable must both be in place before pads() below, since the pads read the
    // mappings when they are made.
    GetParam().make(path);
    ScopedEnv db("KESTRIN_CONTROLLER_DB", path.c_str());
    // Checked first, so that a mapping left from an earlier case cannot pass for one read from
    // this file.
    ASSERT_FALSE(mapped());
    pads();
    EXPECT_EQ(mapped(), GetParam().added);
    // One line in every case, whether the file was read or refused, with its path and the count or
    // the reason.
    const auto lines = logged("controller mappings");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().said), std::string::npos) << lines[0];
    // The game goes on with SDL's own mappings.
    attach();
    EXPECT_EQ(drain(), Events{add(0)});
}

// An empty file is read and adds nothing, while the last four cases are refused. The named pipe
// has no writer, so simply opening it to read would wait without end: what stands there has to be
// found out first.
INSTANTIATE_TEST_SUITE_P(
    GamePads, ControllerDbTest,
    ::testing::Values(
        DbCase{"Good",
               [](const std::string& p) {
                   // A garbled line and one for another system are SDL's to skip.
                   std::ofstream(p) << "# a user's file\nnot a mapping at all\n"
                                    << "03000000aaaa0000bbbb000000000000,Elsewhere,a:b0,platform:Windows,\n"
                                    << kMappingLine;
               },
               "1 added from", true},
        DbCase{"Empty", [](const std::string& p) { std::ofstream{p}; }, "0 added from", false},
        DbCase{"Missing", [](const std::string&) {}, "does not exist", false},
        DbCase{"Folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "(a folder)", false},
        DbCase{"NamedPipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "(a named pipe)",
               false},
        DbCase{"TwoMegabytes",
               [](const std::string& p) {
                   // The good line comes first, so reading only up to the limit would still add
                   // it; that it is not added shows the file is refused whole.
                   std::ofstream(p) << kMappingLine;
                   // Grows the file to 2097152 bytes, twice the limit of 1048576, without writing
                   // them out.
                   std::filesystem::resize_file(p, 2 * 1024 * 1024);
               },
               "larger than 1048576 bytes", false}),
    [](const ::testing::TestParamInfo<DbCase>& info) { return std::string(info.param.name); });

}  // namespace
