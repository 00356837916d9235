#pragma once

// The fixture of the driver tests: runApplication with a launch hook that builds a window holding one
// full-screen view noting every touch, and a half-second timer counting its ticks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/App.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "tests/support/TestWorld.h"

// A full-screen view that notes every touch it gets, with the run loop's time.
class TouchLog : public platform::View {
public:
    TouchLog() : platform::View(platform::Rect(0, 0, 480, 320)) { setBackgroundColor({0, 0, 1, 1}); }
    struct Entry {
        std::string kind;
        double time;
        platform::Point at;
    };
    std::vector<Entry> entries;
    void touchesBegan(const platform::TouchSet& t) override { note("down", t); }
    void touchesMoved(const platform::TouchSet& t) override { note("move", t); }
    void touchesEnded(const platform::TouchSet& t) override { note("up", t); }

private:
    void note(const char* kind, const platform::TouchSet& t) {
        entries.push_back({kind, platform::RunLoop::main().now(), t.anyObject().locationInView(this)});
    }
};

// Sets an environment variable for the life of the object and puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        testworld::reset();
        // A program starts with the sound device closed; the run opens it and says how.
        platform::Audio::shutdown();
        dir_ = std::filesystem::temp_directory_path() /
               ("kestrin-driver-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // A window keeps its place in the configuration folder, which for a test is its own scratch folder.
        config_.emplace("XDG_CONFIG_HOME", (dir_ / "config").c_str());
        // The game refuses SDL's dummy video driver as no display; these tests drive a real window on it on
        // purpose, and say so.
        dummyVideo_.emplace("KESTRIN_ALLOW_DUMMY_VIDEO", "1");
        platform::setLogSink([this](const std::string& line) { log_.push_back(line); });
        hooks_.launch = [this] {
            ++launches_;
            firstRandom_ = platform::random();
            auto window = platform::Window::create();
            touches_ = std::make_shared<TouchLog>();
            window->addSubview(touches_);
            ticks_ = 0;
            tick_ = platform::Timer::scheduled(
                0.5, window, [this](platform::Timer&) { ++ticks_; }, {}, true);
            return window;
        };
        hooks_.stateJson = [] { return "{\"time\":" + std::to_string(platform::RunLoop::main().now()) + "}"; };
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        dummyVideo_.reset();
        config_.reset();
        testworld::reset();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string writeScript(const std::string& text) {
        std::string name = path("script" + std::to_string(++scripts_) + ".txt");
        std::ofstream(name) << text;
        return name;
    }
    platform::Options headless(const std::string& scriptText) {
        platform::Options o;
        o.headless = true;
        o.script = writeScript(scriptText);
        o.dataDir = dir_.string();
        return o;
    }
    int run(const platform::Options& o) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = platform::runApplication(o, hooks_);
        stdout_ = ::testing::internal::GetCapturedStdout();
        stderr_ = ::testing::internal::GetCapturedStderr();
        return status;
    }

    std::filesystem::path dir_;
    std::optional<ScopedEnv> config_;
    std::optional<ScopedEnv> dummyVideo_;
    std::vector<std::string> log_;
    platform::GameHooks hooks_;
    int launches_ = 0;
    int scripts_ = 0;
    int firstRandom_ = -1;
    int ticks_ = 0;
    std::shared_ptr<platform::Timer> tick_;
    std::shared_ptr<TouchLog> touches_;
    std::string stdout_, stderr_;
};
