// kestrin-relay's command line. Every value is checked here, before anything is bound, so that a typo in a
// service file stops the relay with a message at once rather than leaving it running with a limit nobody chose.

#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/ip/address.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "relay/Relay.h"

namespace relay {

namespace {

// A whole number in [low, high], digits only: "08" is 8, but "+8", "8k", " 8" and "" are refused.
std::optional<long long> wholeNumber(std::string_view text, long long low, long long high) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '-') return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

// Seconds as a plain decimal ("120", "0.5"), more than zero and at most a day.
std::optional<double> seconds(std::string_view text) {
    if (text.empty() || text.size() > 16) return std::nullopt;
    for (char c : text)
        if ((c < '0' || c > '9') && c != '.') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || value <= 0 || value > 86400) return std::nullopt;
    return value;
}

// The relay reads its certificate and key after it has started; a path that is not a file it can read is named
// now instead.
std::string unreadableFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "no such file";
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (::access(path.c_str(), R_OK) != 0) return "not readable";
    return {};
}

}  // namespace

std::string relayUsage() {
    return "usage: kestrin-relay [--listen ADDRESS] [--port PORT] [--max-per-address N] [--max-rooms N]\n"
           "                     [--max-frame-bytes N] [--max-frames-per-second N] [--idle-timeout SECONDS]\n"
           "                     [--threads N] [--cert FILE --key FILE] [--help] [--version]\n"
           "\n"
           "Pairs two Kestrin games by room code and forwards their messages to each other.\n"
           "\n"
           "  --listen ADDRESS             the address to listen on (default 127.0.0.1; 0.0.0.0 or :: for all)\n"
           "  --port PORT                  the port (default 47011; 0 for any free one)\n"
           "  --max-per-address N          open connections from one IP address (default 8)\n"
           "  --max-rooms N                rooms open at once (default 5000)\n"
           "  --max-frame-bytes N          the largest message taken in, at most 65536 (default 4096)\n"
           "  --max-frames-per-second N    messages a second from one client (default 60)\n"
           "  --idle-timeout SECONDS       a room where nothing passed for this long is closed (default 120)\n"
           "  --threads N                  threads serving the clients, 1 to 256 (default: one a core, up to 8)\n"
           "  --cert FILE --key FILE       serve wss:// and https:// with this certificate chain and key (PEM)\n"
           "  --help                       this text\n"
           "  --version                    the relay's version\n";
}

std::optional<Config> parseRelayCommandLine(const std::vector<std::string>& args, std::string& message,
                                            bool& exitNow) {
    exitNow = false;
    message.clear();
    Config config;
    const auto fail = [&](const std::string& why) -> std::optional<Config> {
        message = "kestrin-relay: " + why + "\n" + relayUsage();
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> value;
        // --flag=value is read as --flag value.
        if (const auto equals = flag.find('='); flag.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = flag.substr(equals + 1);
            flag.resize(equals);
        }
        if (flag == "--help" || flag == "--version") {
            if (value) return fail(flag + " takes no value");
            exitNow = true;
            message = flag == "--help" ? relayUsage() : std::string("kestrin-relay ") + KESTRIN_VERSION + "\n";
            return std::nullopt;
        }
        static const std::vector<std::string> withValue = {
            "--listen", "--port", "--max-per-address", "--max-rooms", "--max-frame-bytes",
            "--max-frames-per-second", "--idle-timeout", "--threads", "--cert", "--key"};
        if (std::find(withValue.begin(), withValue.end(), flag) == withValue.end())
            return fail("unknown option '" + flag.substr(0, 64) + "'");
        if (!value) {
            if (i + 1 >= args.size()) return fail(flag + " needs a value");
            value = args[++i];
        }
        const std::string& text = *value;
        const auto badValue = [&](const std::string& wanted) {
            return fail(flag + ": '" + text.substr(0, 64) + "' is not " + wanted);
        };
        if (flag == "--listen") {
            boost::system::error_code error;
            boost::asio::ip::make_address(text, error);
            if (error) return badValue("an IP address");
            config.listen = text;
        } else if (flag == "--port") {
            const auto port = wholeNumber(text, 0, 65535);
            if (!port) return badValue("a port (0 to 65535)");
            config.port = static_cast<std::uint16_t>(*port);
        } else if (flag == "--max-per-address") {
            const auto n = wholeNumber(text, 1, 1000000);
            if (!n) return badValue("a number from 1 to 1000000");
            config.limits.connectionsPerAddress = static_cast<int>(*n);
        } else if (flag == "--max-rooms") {
            const auto n = wholeNumber(text, 1, 1000000);
            if (!n) return badValue("a number from 1 to 1000000");
            config.limits.rooms = static_cast<int>(*n);
            // Each room seats two; the seats over all rooms follow the rooms unless they were fewer.
            config.limits.clients = std::max(config.limits.clients, 2 * config.limits.rooms);
        } else if (flag == "--max-frame-bytes") {
            const auto n = wholeNumber(text, 64, static_cast<long long>(kLargestFrameBytes));
            if (!n) return badValue("a number from 64 to 65536");
            config.limits.frameBytes = static_cast<std::size_t>(*n);
        } else if (flag == "--max-frames-per-second") {
            const auto n = wholeNumber(text, 1, 100000);
            if (!n) return badValue("a number from 1 to 100000");
            config.limits.framesPerSecond = static_cast<int>(*n);
        } else if (flag == "--idle-timeout") {
            const auto s = seconds(text);
            if (!s) return badValue("a number of seconds (more than 0, at most 86400)");
            config.limits.idleRoomSeconds = *s;
        } else if (flag == "--threads") {
            const auto n = wholeNumber(text, 1, 256);
            if (!n) return badValue("a number from 1 to 256");
            config.threads = static_cast<int>(*n);
        } else {
            const std::string why = unreadableFile(text);
            if (!why.empty()) return fail(flag + ": '" + text.substr(0, 256) + "': " + why);
            (flag == "--cert" ? config.certFile : config.keyFile) = text;
        }
    }
    if (config.certFile.has_value() != config.keyFile.has_value())
        return fail("--cert and --key go together");
    return config;
}

}  // namespace relay
