// The command line, the script format and the driver that plays scripts headless or in a window.

#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/App.h"
#include "platform/ImageView.h"
#include "platform/RunLoop.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Window.h"

using namespace platform;
using ::testing::HasSubstr;

namespace {

TEST(CommandLine, BadArgumentsExitWithStatusTwoAndNameTheArgument) {
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    // An option without its value is named itself, while a value that cannot be read is named as
    // it was typed, as with "soon" or "12abc". In the last row the unknown option comes before
    // --help and still gives status 2, so an early error is not hidden by a later request for
    // help.
    const Case cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"-x"}, "-x"},
        {{"stray"}, "stray"},
        {{"--script"}, "--script"},
        {{"--record"}, "--record"},
        {{"--data"}, "--data"},
        {{"--quit-after"}, "--quit-after"},
        {{"--quit-after", "soon"}, "soon"},
        {{"--quit-after", "-1"}, "-1"},
        {{"--quit-after", "inf"}, "inf"},
        {{"--seed"}, "--seed"},
        {{"--seed", "-5"}, "-5"},
        {{"--seed", "12abc"}, "12abc"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "7"}, "7"},
        {{"--scale", "2.5"}, "2.5"},
        {{"--scale"}, "--scale"},
        {{"--headless=yes"}, "--headless"},
        {{"--headless", "--bogus", "--help"}, "--bogus"},
    };
    for (const Case& c : cases) {
        ParsedCommandLine parsed = parseCommandLine(c.args);
        // This label only marks failures and shows at most the first two arguments. It reads
        // args[0], so a row with an empty list must not be added to the table.
        std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(parsed.exitStatus, 2) << shown;
        EXPECT_THAT(parsed.output, HasSubstr(c.named)) << shown;
    }
}

TEST(CommandLine, EveryOptionReachesTheOptions) {
    // Both ways of giving a value are mixed here: a separate argument and the form with an equals
    // sign. The seed is 2^64 - 1, the largest unsigned 64-bit number, so a parser that went
    // through a signed type or a double would fail on it.
    ParsedCommandLine parsed =
        parseCommandLine({"--headless", "--script", "a.txt", "--record", "b.txt", "--quit-after", "2.5", "--seed",
                          "18446744073709551615", "--scale=6", "--fullscreen", "--mute", "--data", "res"});
    // Status -1 means there is no reason to exit and the options may be used. Status 0 and status
    // 2 both end the program, the first after help or version, the second after an error.
    ASSERT_EQ(parsed.exitStatus, -1) << parsed.output;
    const Options& o = parsed.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "a.txt");
    EXPECT_EQ(o.record, "b.txt");
    EXPECT_EQ(o.quitAfter, 2.5);
    EXPECT_EQ(o.seed, 18446744073709551615ULL);
    EXPECT_EQ(o.scale, 6);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_TRUE(o.mute);
    EXPECT_EQ(o.dataDir, "res");

    // A scale of 0 can only be this default, because the command line refuses "--scale 0". The
    // seed is an optional, so that a missing seed differs from a seed of 0.
    Options defaults = parseCommandLine({}).options;
    EXPECT_FALSE(defaults.headless);
    EXPECT_EQ(defaults.scale, 0);
    EXPECT_FALSE(defaults.seed.has_value());
    // These are the lower limits that are still accepted. Together with the refused 0 and 7 and
    // the accepted 6, they pin the scale to whole numbers from 1 to 6, and a quit time of zero is
    // valid.
    EXPECT_EQ(parseCommandLine({"--scale", "1", "--quit-after", "0"}).exitStatus, -1);
}

TEST(CommandLine, HelpListsEveryOptionOnItsOwnLineAndVersionPrintsTheVersion) {
    ParsedCommandLine help = parseCommandLine({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.output, usageText());
    for (const char* option : {"--headless", "--script", "--record", "--quit-after", "--seed", "--scale",
                               "--fullscreen", "--mute", "--data", "--help", "--version"}) {
        std::istringstream lines(help.output);
        std::string line;
        int found = 0;
        // A line counts only if it begins with two spaces and the option, followed by a space or
        // the end of the line. An option mentioned within another one's description is therefore
        // not counted, and each option must have exactly one line of its own.
        while (std::getline(lines, line))
            if (line.find(std::string("  ") + option + " ") == 0 || line == std::string("  ") + option) ++found;
        EXPECT_EQ(found, 1) << option;
    }
    ParsedCommandLine version = parseCommandLine({"--mute", "--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.output, std::string("kestrin ") + KESTRIN_VERSION + "\n");
}

TEST(Script, EveryKindOfLineIsRead) {
    std::string error;
    auto script = parseScript(
        "# a comment line\n"
        "seed 77   # the seed comes first\n"
        "\n"
        "0 down 10 20\n"
        "0.5 move 11.5 -3\n"
        "0.5 up 12 22\n"
        "  1 tap 240 160\n"
        "2 state\n"
        "2.25 screenshot shots/first frame.png\n"
        "3 quit\n",
        error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->seed, 77u);
    using K = ScriptEvent::Kind;
    struct Expected {
        double time;
        K kind;
        Point point;
        std::string file;
        int line;
    };
    // The two events at 0.5 must keep their order from the text, or a touch would end before it
    // moved. The screenshot's name runs to the end of the line, so its space survives.
    const Expected expected[] = {
        {0, K::Down, {10, 20}, "", 4},     {0.5, K::Move, {11.5f, -3}, "", 5},
        {0.5, K::Up, {12, 22}, "", 6},     {1, K::Tap, {240, 160}, "", 7},
        {2, K::State, {}, "", 8},          {2.25, K::Screenshot, {}, "shots/first frame.png", 9},
        {3, K::Quit, {}, "", 10},
    };
    // The sizes are asserted first because the loop indexes the parsed events by the length of the
    // expected table.
    ASSERT_EQ(script->events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ScriptEvent& e = script->events[i];
        EXPECT_EQ(e.time, expected[i].time) << i;
        EXPECT_EQ(e.kind, expected[i].kind) << i;
        EXPECT_EQ(e.point, expected[i].point) << i;
        EXPECT_EQ(e.file, expected[i].file) << i;
        EXPECT_EQ(e.line, expected[i].line) << i;
    }
    // Empty text is a valid script without events or seed. A failed parse is different: it returns
    // an empty result and fills in the error.
    auto empty = parseScript("", error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->events.empty());
    EXPECT_FALSE(empty->seed);
}

TEST(Script, MalformedLinesAreReportedWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* prefix;
    };
    const Case cases[] = {
        {"1 jump 3 4\n", "script:1: "},
        {"# comment\n\n1 down 3\n", "script:3: "},
        {"1 down 3 4 5\n", "script:1: "},
        {"1 down x 4\n", "script:1: "},
        {"-1 state\n", "script:1: "},
        {"2 state\n1 state\n", "script:2: "},
        {"soon state\n", "script:1: "},
        {"1\n", "script:1: "},
        {"1 state now\n", "script:1: "},
        {"1 quit 2\n", "script:1: "},
        {"1 screenshot\n", "script:1: "},
        {"1 state\nseed 4\n", "script:2: "},
        {"seed\n", "script:1: "},
        {"seed -4\n", "script:1: "},
        {"seed 1\nseed 2\n", "script:2: "},
        {"1 tap nan 3\n", "script:1: "},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseScript(c.text, error)) << c.text;
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means the message begins with the prefix.
        EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << c.text << " gave " << error;
        EXPECT_GT(error.size(), std::string(c.prefix).size()) << "says what is wrong";
    }
}

// A full-screen view that notes every touch it gets, with the run loop's time.
class TouchLog : public View {
public:
    // The view starts at the window's origin and spans 480 × 320, so the points it notes equal the
    // points written in the scripts.
    TouchLog() : View(Rect(0, 0, 480, 320)) { setBackgroundColor({0, 0, 1, 1}); }
    struct Entry {
        std::string kind;
        double time;
        Point at;
    };
    std::vector<Entry> entries;
    void touchesBegan(const TouchSet& t) override { note("down", t); }
    void touchesMoved(const TouchSet& t) override { note("move", t); }
    void touchesEnded(const TouchSet& t) override { note("up", t); }

private:
    void note(const char* kind, const TouchSet& t) {
        // The time comes from the run loop and not from the touch. In a headless run it is virtual
        // time, which is why tests can compare it with the script's own times.
        entries.push_back({kind, RunLoop::main().now(), t.anyObject().locationInView(this)});
    }
};

// Each test fills in Options and calls run(), which passes hooks_ to runApplication. The launch
// hook then builds a window with a fresh TouchLog and a repeating timer, and the test reads the
// results from the fields. A launch replaces touches_ and restarts ticks_, so after several runs
// only the last one is visible there, while launches_ and log_ go on growing.
class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kestrin-driver-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // With a sink set, log lines gather in log_ and stay out of the captured standard error,
        // where the tests look for the driver's own messages.
        setLogSink([this](const std::string& line) { log_.push_back(line); });
        hooks_.launch = [this] {
            ++launches_;
            // This draw comes before anything else in the launch, so its value shows which seed
            // was in force when the game started.
            firstRandom_ = platform::random();
            auto window = Window::create();
            touches_ = std::make_shared<TouchLog>();
            window->addSubview(touches_);
            ticks_ = 0;
            tick_ = Timer::scheduled(
                0.5, window, [this](Timer&) { ++ticks_; }, {}, true);
            return window;
        };
        // std::to_string prints six decimals, so a state taken at 1.5 seconds reads 1.500000.
        hooks_.stateJson = [] { return "{\"time\":" + std::to_string(RunLoop::main().now()) + "}"; };
    }
    // The sink captures this fixture and has to go before the fixture does. The run loop is shared
    // by the whole process, so it is reset to keep one test's timers out of the next.
    void TearDown() override {
        setLogSink({});
        std::filesystem::remove_all(dir_);
        RunLoop::main().reset();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string writeScript(const std::string& text) {
        // The counter gives each script of a test its own file, so a later script does not
        // overwrite an earlier one. The stream below is a temporary that closes at the end of its
        // statement, so the text is on disk before the name is returned.
        std::string name = path("script" + std::to_string(++scripts_) + ".txt");
        std::ofstream(name) << text;
        return name;
    }
    Options headless(const std::string& scriptText) {
        Options o;
        o.headless = true;
        o.script = writeScript(scriptText);
        // The data folder has to exist, since a missing one makes the run stop with status 2
        // before launch.
        o.dataDir = dir_.string();
        return o;
    }
    int run(const Options& o) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Both streams are captured around this call alone. Each capture has to be ended before
        // the next run() can start a new one, so nothing may return between here and the two reads
        // below.
        int status = runApplication(o, hooks_);
        stdout_ = ::testing::internal::GetCapturedStdout();
        stderr_ = ::testing::internal::GetCapturedStderr();
        return status;
    }

    std::filesystem::path dir_;
    std::vector<std::string> log_;
    GameHooks hooks_;
    int launches_ = 0;
    int scripts_ = 0;
    int firstRandom_ = -1;
    int ticks_ = 0;
    std::shared_ptr<Timer> tick_;
    std::shared_ptr<TouchLog> touches_;
    std::string stdout_, stderr_;
};

TEST_F(Driver, HeadlessPlaysTheScriptOnVirtualTimeAndStopsAtAQuitLine) {
    Options o = headless(
        "0.25 down 10 20\n"
        "0.5 move 30 40\n"
        "0.75 up 30 40\n"
        "1 tap 100 100\n"
        "1.5 state\n"
        "1.5 screenshot " +
        path("shot.png") +
        "\n"
        "2 quit\n"
        "3 tap 5 5\n");
    o.scale = 2;
    ASSERT_EQ(run(o), 0) << stderr_;
    EXPECT_EQ(launches_, 1);
    // Down, move and up give three entries and the tap at 1 s gives two more, a down and an up at
    // the same time. The tap at 3 s lies after the quit line and must leave none.
    ASSERT_EQ(touches_->entries.size(), 5u);
    const std::pair<const char*, double> expected[] = {{"down", 0.25}, {"move", 0.5}, {"up", 0.75}, {"down", 1}, {"up", 1}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(touches_->entries[i].kind, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(touches_->entries[i].time, expected[i].second) << i;
    }
    EXPECT_EQ(touches_->entries[1].at, (Point{30, 40}));
    EXPECT_EQ(touches_->entries[4].at, (Point{100, 100}));
    // The timer fires at 0.5, 1, 1.5 and 2 seconds, which makes four: the tick due at the very
    // moment of quitting still counts.
    EXPECT_EQ(ticks_, 4) << "the half-second timer ran on virtual time up to the quit line at 2 s";
    EXPECT_EQ(stdout_, "state {\"time\":1.500000}\n");

    SDL_Surface* shot = IMG_Load(path("shot.png").c_str());
    ASSERT_NE(shot, nullptr) << "screenshot written";
    // The picture is taken at the scale asked for: 480 · 2 = 960 pixels wide and 320 · 2 = 640
    // high.
    EXPECT_EQ(shot->w, 960);
    EXPECT_EQ(shot->h, 640);
    SDL_FreeSurface(shot);
}

TEST_F(Driver, QuitAfterCutsTheScriptShortOrRunsOnPastIt) {
    struct Case {
        const char* script;
        double quitAfter;
        size_t touches;
        int ticks;
    };
    // In the first row the run ends at 2 s, before the second tap, leaving one tap (two entries)
    // and ticks at 0.5, 1, 1.5 and 2. In the second row the run outlives its script: 3.2 / 0.5 =
    // 6.4, so six ticks. In the third row an empty script still runs until its quit time.
    const Case cases[] = {
        {"1 tap 5 5\n3 tap 5 5\n", 2, 2, 4},
        {"1 tap 5 5\n", 3.2, 2, 6},
        {"", 1, 0, 2},
    };
    for (const Case& c : cases) {
        Options o = headless(c.script);
        o.quitAfter = c.quitAfter;
        ASSERT_EQ(run(o), 0) << stderr_;
        EXPECT_EQ(touches_->entries.size(), c.touches) << c.script;
        EXPECT_EQ(ticks_, c.ticks) << c.script << " quit after " << c.quitAfter;
    }
    // Without a script or a quit time, a headless run ends at once.
    Options bare;
    bare.headless = true;
    bare.dataDir = dir_.string();
    ASSERT_EQ(run(bare), 0);
    // The last case above left ticks_ at 2, so a zero here also shows that launch ran again and
    // that no time passed afterwards.
    EXPECT_EQ(ticks_, 0);
}

TEST_F(Driver, BadInputStopsBeforeAnythingStarts) {
    struct Case {
        Options options;
        std::string message;
    };
    Options unreadable;
    unreadable.headless = true;
    unreadable.script = path("no-such-script.txt");
    Options malformed = headless("1 state\n2 fly away\n");
    Options noData = headless("1 state\n");
    noData.dataDir = path("no-such-folder");
    Options badRecord = headless("1 state\n");
    badRecord.record = path("no/such/folder/rec.txt");
    // Each set of options is faulty in just one place: the script's path, its text, the data
    // folder or the recording's path. The message must name that place.
    const Case cases[] = {
        {unreadable, "no-such-script.txt"},
        {malformed, "script:2: "},
        {noData, "no-such-folder"},
        {badRecord, "rec.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.options), 2) << c.message;
        EXPECT_THAT(stderr_, HasSubstr(c.message));
        EXPECT_EQ(stdout_, "") << c.message;
    }
    // The count covers all four runs. Every input, the recording file included, has to be checked
    // before the launch hook is called.
    EXPECT_EQ(launches_, 0);
}

TEST_F(Driver, AScreenshotThatCannotBeWrittenIsLoggedAndTheGameGoesOn) {
    const std::string bad = path("missing/folder/shot.png");
    ASSERT_EQ(run(headless("1 screenshot " + bad + "\n2 state\n")), 0);
    // The entry about muted sound comes first and the failed screenshot second. The state line at
    // 2 s proves that the script went on after the failure.
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[0], "sound is muted");
    EXPECT_THAT(log_[1], HasSubstr(bad));
    EXPECT_EQ(stdout_, "state {\"time\":2.000000}\n");
}

TEST_F(Driver, TheSeedComesFromTheCommandLineElseTheScript) {
    // The expected values are drawn up front from the same generator that the driver seeds, so the
    // test needs no fixed numbers.
    seedRandom(42);
    const int fromFortyTwo = platform::random();
    seedRandom(7);
    const int fromSeven = platform::random();

    Options o = headless("seed 7\n1 state\n");
    ASSERT_EQ(run(o), 0);
    EXPECT_EQ(firstRandom_, fromSeven);
    // The script still says seed 7, so this second run has both seeds and the command line's must
    // win.
    o.seed = 42;
    ASSERT_EQ(run(o), 0);
    EXPECT_EQ(firstRandom_, fromFortyTwo);
}

TEST_F(Driver, ARecordedRunPlaysBackAsTheSameTouches) {
    // Times and points that no short fixed number of decimals holds: the replay must have them exactly.
    Options o = headless("0.5 down 10 20\n0.623456789 move 15.123457 25\n1 up 15.123457 24.987654\n1.5 tap 300 200\n");
    o.seed = 99;
    o.record = path("recorded.txt");
    ASSERT_EQ(run(o), 0) << stderr_;
    // This has to be a copy, because the replay's launch replaces touches_ with a new log.
    const auto original = touches_->entries;

    std::ifstream in(path("recorded.txt"));
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto recorded = parseScript(text.str(), error);
    ASSERT_TRUE(recorded) << error << "\n" << text.str();
    EXPECT_EQ(recorded->seed, 99u);

    // No seed option is set for the replay; the recorded text carries its own seed line. The
    // script is rebuilt from that text, so the whole recording goes through the parser again.
    Options replay = headless(text.str());
    ASSERT_EQ(run(replay), 0) << stderr_;
    ASSERT_EQ(touches_->entries.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(touches_->entries[i].kind, original[i].kind) << i;
        // Times and points are compared exactly, not within a tolerance, so a recorder that
        // rounded its numbers would fail here.
        EXPECT_EQ(touches_->entries[i].time, original[i].time) << i;
        EXPECT_EQ(touches_->entries[i].at, original[i].at) << i;
    }
    // Without these two checks, both runs could have rounded the numbers in the same way and still
    // agreed with each other.
    EXPECT_EQ(original[1].time, 0.623456789);
    EXPECT_EQ(original[2].at, (Point{15.123457f, 24.987654f}));
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may no longer be
        // valid after setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    // An empty old_ means the variable did not exist before, so it is removed again. Setting it to
    // an empty string would leave it defined.
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(Driver, AWindowRunPlaysItsScriptAndQuits) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    // All events are at time 0, so they are due at once, and the quit line comes last so that the
    // others are played before it.
    Options o = headless("0 state\n0 screenshot " + path("window.png") + "\n0 tap 12.5 40\n0 quit\n");
    o.headless = false;
    o.scale = 1;
    o.record = path("window-script.txt");
    ASSERT_EQ(run(o), 0) << stderr_;
    EXPECT_EQ(stdout_, "state {\"time\":0.000000}\n");
    EXPECT_TRUE(std::filesystem::exists(path("window.png")));
    EXPECT_EQ(touches_->entries.size(), 2u);
    // The script's touches are recorded like the mouse's.
    std::ifstream in(path("window-script.txt"));
    std::stringstream text;
    text << in.rdbuf();
    // The tap gave the view two touches but is recorded as the one tap line it came from.
    EXPECT_THAT(text.str(), HasSubstr("0 tap 12.5 40\n"));
}

TEST_F(Driver, WithoutADisplayTheMessageSaysToUseHeadless) {
    // No video driver at all, and the invisible offscreen one SDL falls back on when no display answers.
    for (const char* driver : {"no-such-video-driver", "offscreen"}) {
        ScopedEnv video("SDL_VIDEODRIVER", driver);
        Options o = headless("1 state\n");
        o.headless = false;
        o.quitAfter = 1;  // a window that did open would otherwise run on
        // Status 1 stands for a display that cannot be used, apart from status 2 for bad input.
        // The launch count below shows that this is found out before the game starts.
        EXPECT_EQ(run(o), 1) << driver;
        EXPECT_THAT(stderr_, HasSubstr("--headless")) << driver;
        EXPECT_THAT(stderr_, HasSubstr("display")) << driver;
        EXPECT_EQ(launches_, 0) << driver;
    }
}

}  // namespace

namespace {

TEST_F(Driver, TheWindowTurnsTheMouseAndFingersIntoOneTouchAtATime) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    // The fixture's own hook is copied first. The replacement calls this copy; if it called
    // hooks_.launch it would call itself without end.
    auto launch = hooks_.launch;
    // The events wait in SDL's queue when the loop starts, the last of them closing the window.
    hooks_.launch = [launch] {
        auto window = launch();
        auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 5, e.motion.y = 5, e.motion.state = 0;
        push(e);  // no button held: not a touch
        // The event is cleared before each new use, since SDL_Event is a union and fields of the
        // previous type would otherwise remain in it.
        e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT, e.button.x = 10, e.button.y = 20;
        push(e);
        e = {};
        e.type = SDL_FINGERDOWN;
        e.tfinger.fingerId = 3, e.tfinger.x = 0.9f, e.tfinger.y = 0.9f;
        push(e);  // a second pointer while the mouse is down
        e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 30, e.motion.y = 40, e.motion.state = SDL_BUTTON_LMASK;
        push(e);
        e = {};
        e.type = SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT, e.button.x = 30, e.button.y = 40;
        push(e);
        e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT, e.button.which = SDL_TOUCH_MOUSEID, e.button.x = 50, e.button.y = 50;
        push(e);  // the mouse SDL makes from a finger
        e = {};
        e.type = SDL_FINGERDOWN;
        // SDL gives finger positions as fractions of the window. At scale 1 that is 0.5 · 480 =
        // 240 and 0.25 · 320 = 80, the point expected below.
        e.tfinger.fingerId = 7, e.tfinger.x = 0.5f, e.tfinger.y = 0.25f;
        push(e);
        // Only the type changes here, so the finger is lifted with the same id and at the same
        // place where it went down.
        e.type = SDL_FINGERUP;
        push(e);
        e = {};
        e.type = SDL_QUIT;
        push(e);
        return window;
    };
    Options o;
    o.scale = 1;
    o.dataDir = dir_.string();
    o.record = path("window-record.txt");
    o.seed = 5;
    ASSERT_EQ(run(o), 0) << stderr_;
    const std::pair<const char*, Point> expected[] = {
        {"down", {10, 20}}, {"move", {30, 40}}, {"up", {30, 40}}, {"down", {240, 80}}, {"up", {240, 80}}};
    ASSERT_EQ(touches_->entries.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(touches_->entries[i].kind, expected[i].first) << i;
        EXPECT_EQ(touches_->entries[i].at, expected[i].second) << i;
    }
    std::ifstream in(path("window-record.txt"));
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto recorded = parseScript(text.str(), error);
    ASSERT_TRUE(recorded) << error;
    EXPECT_EQ(recorded->seed, 5u);
    // One event is recorded for each touch the view saw, so the finger's down and up are two lines
    // and not one tap. The ignored events must not appear either.
    EXPECT_EQ(recorded->events.size(), std::size(expected));
}

}  // namespace

namespace {

// Writes a PNG of one colour (0xRRGGBBAA).
void writeFlatPNG(const std::string& path, int w, int h, uint32_t colour) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, colour);
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

TEST_F(Driver, AResizedWindowIsDrawnAgainFromTheSharperPictures) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    // The two files cover the same 6 × 4 points, since 18 / 3 = 6 and 12 / 3 = 4. Only the colour
    // tells which of them was drawn: red for 1x, green for 3x.
    writeFlatPNG(path("pic.png"), 6, 4, 0xff0000ff);
    writeFlatPNG(path("pic@3x.png"), 18, 12, 0x00ff00ff);
    // What the window shows at pixel (3, 2), inside the picture at either size, noted each time it changes.
    std::vector<uint32_t> seen;
    int looks = 0;
    auto launch = hooks_.launch;
    hooks_.launch = [&seen, &looks, launch] {
        auto window = launch();
        window->addSubview(ImageView::create(std::string("pic.png")));
        SDL_Window* sdlWindow = nullptr;
        // The hook is not handed the SDL window, so it tries the ids upwards from 1 until one
        // belongs to a window.
        for (Uint32 id = 1; id < 1000 && !sdlWindow; ++id) sdlWindow = SDL_GetWindowFromID(id);
        EXPECT_NE(sdlWindow, nullptr);
        // The lambda returns a value, so a fatal assertion cannot be used in it. The check above
        // notes the failure and this line leaves before the null pointer is used.
        if (!sdlWindow) return window;
        // A timer looks at the window between frames. Once the 1x picture shows, the window grows to three times
        // 480 × 320, as when it is maximised; the game itself does nothing.
        Timer::scheduledForClass(
            0,
            [&seen, &looks, sdlWindow](Timer& timer) {
                uint32_t px = 0;
                SDL_Rect one{3, 2, 1, 1};
                SDL_RenderReadPixels(SDL_GetRenderer(sdlWindow), &one, SDL_PIXELFORMAT_RGBA8888, &px, 4);
                // Only changes are kept, so the list stays short and its last entry is what the
                // window showed at the end.
                if (seen.empty() || seen.back() != px) seen.push_back(px);
                int w = 0, h = 0;
                SDL_GetWindowSize(sdlWindow, &w, &h);
                // The width check limits the request to a window of the first size, so it is not
                // repeated after the window has grown.
                if (px == 0xff0000ff && w == 480) SDL_SetWindowSize(sdlWindow, 1440, 960);
                // Green is the 3x file; a loop that never draws it stops all the same.
                if (px == 0x00ff00ff || ++looks > 20000) {
                    // The timer is stopped along with the quit request, so that it cannot post a
                    // second one.
                    timer.invalidate();
                    SDL_Event quit{};
                    quit.type = SDL_QUIT;
                    SDL_PushEvent(&quit);
                }
            },
            {}, true);
        return window;
    };
    Options o;
    o.scale = 1;
    o.dataDir = dir_.string();
    ASSERT_EQ(run(o), 0) << stderr_;
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 0xff0000ffu), seen.end()) << "the small window showed the 1x picture";
    EXPECT_EQ(seen.back(), 0x00ff00ffu) << "the grown window shows the 3x picture";
}

}  // namespace
