// kestrin-relay: pairs two Kestrin games by room code and forwards their messages (relay/Relay.h).
//
// SIGTERM, as systemd stops it, and SIGINT, as a terminal does, drain the relay: every client hears that it is
// closing, and the process exits 0 once they are gone or the drain's time is up.

#include <signal.h>
#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "relay/Relay.h"

namespace {

// Each client is a file descriptor, and the soft limit a service starts with (1024) would cap a relay at a few
// hundred rooms; the hard limit is what the system allows this process.
void raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string message;
    bool exitNow = false;
    const auto config = relay::parseRelayCommandLine(std::vector<std::string>(argv + 1, argv + argc), message, exitNow);
    if (!config) {
        std::fputs(message.c_str(), exitNow ? stdout : stderr);
        return exitNow ? 0 : 2;
    }
    // A client gone in the middle of a write must not end the relay.
    ::signal(SIGPIPE, SIG_IGN);
    raiseOpenFileLimit();

    std::string error;
    const auto server = relay::Server::create(*config, error);
    if (!server) {
        std::fprintf(stderr, "kestrin-relay: %s\n", error.c_str());
        return 1;
    }

    // The signals are watched on a thread of their own, so that the relay's threads only ever serve clients.
    boost::asio::io_context watcher;
    boost::asio::signal_set signals(watcher, SIGTERM, SIGINT);
    std::function<void(const boost::system::error_code&, int)> onSignal =
        [&](const boost::system::error_code& ec, int) {
            if (ec) return;
            server->drain();
            // A second signal while draining changes nothing; the drain has its own end.
            signals.async_wait(onSignal);
        };
    signals.async_wait(onSignal);
    std::thread watching([&] { watcher.run(); });

    // An IPv6 address is bracketed, as in a URL, so that the port after it reads as the port.
    const bool v6 = config->listen.find(':') != std::string::npos;
    std::printf("kestrin-relay listening on %s%s%s:%u\n", v6 ? "[" : "", config->listen.c_str(), v6 ? "]" : "",
                static_cast<unsigned>(server->port()));
    std::fflush(stdout);

    server->run();

    watcher.stop();
    watching.join();
    return 0;
}
