#pragma once

// A relay of the test's own, in this process: bound to the loopback on a port the system chooses, run on a thread
// of the test's, its log lines kept for the test to read. It is drained and its thread joined when it goes, so a
// test that stops early leaves no thread and no socket behind.

#include <atomic>
#include <chrono>
#include <memory>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "relay/Relay.h"

namespace relaytest {

class RunningRelay {
public:
    explicit RunningRelay(relay::Config config = {}) {
        config.listen = "127.0.0.1";
        config.port = 0;
        config.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> hold(mutex_);
            lines_.push_back(line);
        };
        server_ = relay::Server::create(config, error_);
        if (server_) {
            thread_ = std::thread([this] {
                server_->run();
                done_ = true;
            });
        }
    }
    ~RunningRelay() { stop(); }
    RunningRelay(const RunningRelay&) = delete;
    RunningRelay& operator=(const RunningRelay&) = delete;

    bool running() const { return server_ != nullptr; }
    const std::string& error() const { return error_; }
    std::uint16_t port() const { return server_->port(); }
    relay::Status status() const { return server_->status(); }
    relay::Server& server() { return *server_; }

    // Drains the relay and waits for its thread; true when run() returned within `seconds`.
    bool stop(double seconds = 10) {
        if (!thread_.joinable()) return true;
        server_->drain();
        const bool ended = waitFor([this] { return done_.load(); }, seconds);
        thread_.join();
        return ended;
    }

    std::vector<std::string> log() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return lines_;
    }
    std::string logText() const {
        std::string text;
        for (const auto& line : log()) text += line + "\n";
        return text;
    }
    bool logged(const std::string& part) const { return logText().find(part) != std::string::npos; }

    // Polls `condition` until it holds or `seconds` pass.
    static bool waitFor(const std::function<bool()>& condition, double seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(seconds));
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    std::unique_ptr<relay::Server> server_;
    std::string error_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace relaytest
