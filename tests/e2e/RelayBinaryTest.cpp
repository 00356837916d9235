// The real kestrin-relay binary, as a service manager runs it: it names the port it chose, answers /status and
// clients, drains on SIGTERM and exits 0, and refuses a bad command line with status 2 before binding anything.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/relay/RelayClient.h"

namespace {

// The relay started with `args`, its standard output and error read by the test. It is killed and reaped when the
// object goes, if the test did not end it.
class RelayProcess {
public:
    // If a pipe or the fork fails, pid_ never gets a child's id and started() is false, so the
    // tests ask started() before they rely on the process.
    explicit RelayProcess(const std::vector<std::string>& args) {
        int out[2], err[2];
        // The close-on-exec flag is not copied by dup2, so of these descriptors the relay keeps
        // only 1 and 2 after execv.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        if (::pipe2(err, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        std::vector<std::string> argv = {KESTRIN_RELAY_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        // The pointers lead into the strings of argv, so they are taken once argv has stopped
        // growing. Doing this before the fork leaves the child only system calls to make.
        std::vector<char*> raw;
        for (auto& arg : argv) raw.push_back(arg.data());
        raw.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        // The parent has just closed its writing ends. Otherwise the reads in errors() and
        // output() would never meet end of file, even with the relay gone.
        out_ = out[0];
        err_ = err[0];
    }
    ~RelayProcess() {
        // Once exitStatus() has reaped the child, its id may belong to another process, so it must
        // not be signalled again.
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Standard output's first line, read within `seconds`; "" when none came.
    std::string firstLine(double seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The poll is cut into 50 ms slices so that the deadline is looked at even while the relay
        // is silent. Bytes that come after the newline stay in output_ for output() to return.
        while (output_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{out_, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0) continue;
            char bytes[256];
            const ssize_t got = ::read(out_, bytes, sizeof bytes);
            // End of file: the relay closed its output or ended, and no more can come.
            if (got <= 0) break;
            output_.append(bytes, static_cast<std::size_t>(got));
        }
        const auto end = output_.find('\n');
        return end == std::string::npos ? std::string() : output_.substr(0, end);
    }

    // Needs a started relay that is not yet reaped: with pid -1, kill would address every process
    // the test may signal.
    void signal(int which) { ::kill(pid_, which); }

    // The exit status once the process ended within `seconds`, 128 + the signal that ended it, or -1 when it is
    // still running.
    int exitStatus(double seconds = 10) {
        // WNOHANG makes waitpid return 0 while the relay runs, hence the 5 ms polling. Death by
        // SIGKILL, for example, gives 128 + 9 = 137. Nothing reads the pipes during the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

    // Standard error's whole text, once the process has ended.
    std::string errors() {
        // Blocks until the writing end closes, so exitStatus() comes first. The text is not kept:
        // a second call returns "".
        std::string text;
        char bytes[4096];
        ssize_t got;
        while ((got = ::read(err_, bytes, sizeof bytes)) > 0) text.append(bytes, static_cast<std::size_t>(got));
        return text;
    }
    // Blocks like errors(), but adds to what firstLine() already took, so the result is the whole
    // output from its start.
    std::string output() {
        char bytes[4096];
        ssize_t got;
        while ((got = ::read(out_, bytes, sizeof bytes)) > 0) output_.append(bytes, static_cast<std::size_t>(got));
        return output_;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool reaped_ = false;
    std::string output_;
};

TEST(RelayBinary, NamesItsPortAnswersStatusAndClientsAndDrainsOnSigterm) {
    // Port 0 lets the system pick a free port, which the test then learns from the first line.
    RelayProcess relay({"--port", "0", "--listen", "127.0.0.1"});
    ASSERT_TRUE(relay.started());
    const std::string line = relay.firstLine();
    std::smatch match;
    // The whole line has to match, and the group captures the digits after the colon. The match
    // points into `line`, which therefore has to outlive it.
    ASSERT_TRUE(std::regex_match(line, match, std::regex("kestrin-relay listening on 127\\.0\\.0\\.1:([0-9]+)")))
        << line;
    const int port = std::stoi(match[1]);
    ASSERT_GT(port, 0);
    const auto portNumber = static_cast<std::uint16_t>(port);

    // Asked before any client joins, so each counter is still 0. The body is compared exactly,
    // field order and final newline included.
    const auto status = relaytest::httpRequest(portNumber, "/status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200);
    EXPECT_EQ(status->body, "{\"rooms\":0,\"clients\":0,\"bytesIn\":0,\"bytesOut\":0,\"refusals\":0,\"roomsOpened\":0}\n");

    relaytest::Client host, guest;
    ASSERT_TRUE(host.open(portNumber, "/room/new")) << host.error();
    const auto words = host.read();
    ASSERT_TRUE(words && words->rfind("relay room code=", 0) == 0);
    // "relay room code=" is 16 characters long, so what follows is the code alone.
    const std::string code = words->substr(16);
    ASSERT_TRUE(guest.open(portNumber, "/room/" + code)) << guest.error();
    EXPECT_EQ(guest.read(), "relay room code=" + code);
    EXPECT_EQ(guest.read(), "relay paired");
    EXPECT_EQ(host.read(), "relay paired");
    ASSERT_TRUE(host.send("shot 30 0.5"));
    EXPECT_EQ(guest.read(), "shot 30 0.5");

    relay.signal(SIGTERM);
    // Each side gets the notice as a last message, then the end of the stream, then the same
    // reason from the close itself.
    for (auto* client : {&host, &guest}) {
        EXPECT_EQ(client->read(), "relay closing reason=draining");
        EXPECT_FALSE(client->read());
        EXPECT_EQ(client->closeReason(), "draining");
    }
    EXPECT_EQ(relay.exitStatus(), 0);
    const std::string log = relay.errors();
    EXPECT_NE(log.find("room " + code + " opened by 127.0.0.1"), std::string::npos) << log;
    EXPECT_NE(log.find("room " + code + " closed (draining)"), std::string::npos) << log;
    EXPECT_EQ(log.find("shot 30"), std::string::npos) << "no message is ever logged";
}

TEST(RelayBinary, SigintDrainsAnIdleRelayAtOnce) {
    RelayProcess relay({"--port", "0"});
    ASSERT_TRUE(relay.started());
    // Waiting for this line means the signal comes after the relay has begun listening. A SIGINT
    // that simply killed it would show as 128 + 2 = 130. No --listen is given, so this also checks
    // the default address.
    ASSERT_NE(relay.firstLine().find("listening on 127.0.0.1:"), std::string::npos);
    relay.signal(SIGINT);
    EXPECT_EQ(relay.exitStatus(), 0);
}

TEST(RelayBinary, ABadCommandLineIsNamedAndExits2) {
    // In turn: a port above 65535, an unknown option, a refused frame size, certificate and key
    // paths, and an option without its value.
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "70000"}, {"--bogus"}, {"--max-frame-bytes", "100000"}, {"--cert", "/nonexistent", "--key", "/x"},
        {"--listen"}};
    for (const auto& args : bad) {
        RelayProcess relay(args);
        ASSERT_TRUE(relay.started());
        // The exit is awaited before either pipe is read, since those reads last until the relay
        // is gone.
        EXPECT_EQ(relay.exitStatus(), 2) << args.front();
        const std::string errors = relay.errors();
        EXPECT_NE(errors.find("kestrin-relay: "), std::string::npos) << errors;
        EXPECT_NE(errors.find("usage:"), std::string::npos) << errors;
        EXPECT_EQ(relay.output(), "") << "nothing listened";
    }
    RelayProcess help({"--help"});
    EXPECT_EQ(help.exitStatus(), 0);
    EXPECT_NE(help.output().find("--max-per-address"), std::string::npos);
    RelayProcess version({"--version"});
    EXPECT_EQ(version.exitStatus(), 0);
    // KESTRIN_VERSION has to be a string literal, as it is joined to the text before it at compile
    // time.
    EXPECT_NE(version.output().find("kestrin-relay " KESTRIN_VERSION), std::string::npos);
}

TEST(RelayBinary, APortInUseIsNamedAndExits1) {
    // `first` stays alive to the end of the test and so holds the port that `second` asks for.
    RelayProcess first({"--port", "0"});
    const std::string line = first.firstLine();
    const auto colon = line.rfind(':');
    ASSERT_NE(colon, std::string::npos) << line;
    RelayProcess second({"--port", line.substr(colon + 1)});
    // Status 1 sets a failure to bind apart from the 2 of a bad command line.
    EXPECT_EQ(second.exitStatus(), 1);
    EXPECT_NE(second.errors().find("in use"), std::string::npos);
}

}  // namespace
