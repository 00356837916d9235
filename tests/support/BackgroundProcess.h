#pragma once

// A program of the tests' own choosing run in the background (the game, the relay), its standard output and error
// in files of a scratch folder, so that a test can wait for a line it prints, kill it as a crash would, and read
// what it said. Every wait has a deadline; a process still running when the object goes is killed.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ShellText.h"

class BackgroundProcess {
public:
    // Starts `args` (args[0] the program's path) with its output in `out` and `err`, and the environment's
    // `extraEnv` ("NAME=value") added.
    BackgroundProcess(const std::vector<std::string>& args, std::filesystem::path out, std::filesystem::path err,
                      const std::vector<std::string>& extraEnv = {})
        : out_(std::move(out)), err_(std::move(err)) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            if (!std::freopen(out_.c_str(), "w", stdout) || !std::freopen(err_.c_str(), "w", stderr)) ::_exit(126);
            for (const std::string& e : extraEnv) ::putenv(const_cast<char*>(e.c_str()));
            ::signal(SIGPIPE, SIG_DFL);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~BackgroundProcess() {
        if (running()) kill(SIGKILL);
        wait(10);
    }
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void kill(int signal) {
        if (pid_ > 0 && !status_) ::kill(pid_, signal);
    }
    bool running() {
        poll();
        return pid_ > 0 && !status_;
    }
    // The exit status (128 + the signal for a signal), once it has ended within `seconds`.
    std::optional<int> wait(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return status_;
    }
    std::string out() const { return shelltext::readFile(out_); }
    std::string err() const { return shelltext::readFile(err_); }
    // The first match of `pattern` in standard error (its first group), waiting up to `seconds` for it.
    std::optional<std::string> waitForErr(const std::string& pattern, double seconds) {
        return waitFor(err_, pattern, seconds);
    }
    std::optional<std::string> waitForOut(const std::string& pattern, double seconds) {
        return waitFor(out_, pattern, seconds);
    }

private:
    std::optional<std::string> waitFor(const std::filesystem::path& file, const std::string& pattern,
                                       double seconds) {
        const std::regex re(pattern);
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            std::smatch m;
            const std::string text = shelltext::readFile(file);
            if (std::regex_search(text, m, re)) return m.size() > 1 ? m[1].str() : m[0].str();
            if (!running() || std::chrono::steady_clock::now() >= until) {
                const std::string last = shelltext::readFile(file);
                if (std::regex_search(last, m, re)) return m.size() > 1 ? m[1].str() : m[0].str();
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void poll() {
        if (pid_ <= 0 || status_) return;
        int raw = 0;
        if (::waitpid(pid_, &raw, WNOHANG) == pid_)
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }

    std::filesystem::path out_, err_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};
