/*
 * Checks the command line's online options, turns them into a session plan and shows the online
 * page with the outcome. The check must pass before the start, which parses the same strings again
 * and relies on them being good.
 */
#include "online/KSOnlineLaunch.h"

#include "net/Address.h"
#include "net/Network.h"
#include "net/RoomCode.h"
#include "online/KSOnlinePage.h"
#include "online/KSOnlineSession.h"
#include "platform/Log.h"
#include "shell/KSSettings.h"

std::optional<std::string> onlineOptionsProblem(const platform::Options& options) {
    if (options.join && !net::parseEndpoint(*options.join))
        return "--join: '" + *options.join + "' is no address (HOST or HOST:PORT)";
    if (options.relay && !net::parseUrl(*options.relay))
        return "--relay: '" + *options.relay + "' is no relay URL (ws://HOST:PORT or wss://HOST:PORT)";
    if (options.room && *options.room != "new" && !net::normaliseRoomCode(*options.room))
        return "--room: '" + *options.room + "' is no room code (6 letters and digits, as the host's screen shows)";
    return std::nullopt;
}

void startOnlineFromCommandLine(const platform::Options& options) {
    // Comes before the online() test, so a relay given alone is still remembered for the online
    // page's own buttons.
    if (options.relay && KSSettings::current().relay != *options.relay) {
        KSSettings::current().relay = *options.relay;
        KSSettings::save();
    }
    if (!options.online()) return;
    KSOnlineSession::Plan plan;
    plan.role = options.host ? KSOnlineSession::Role::Host : KSOnlineSession::Role::Guest;
    // A negative port means none was given, and the plan keeps its default.
    if (options.hostPort >= 0) plan.port = static_cast<std::uint16_t>(options.hostPort);
    if (options.join) plan.join = net::parseEndpoint(*options.join);
    if (options.relay) {
        plan.relay = net::parseUrl(*options.relay);
        // Without a room code the plan says "new"; the dereference needs a code that
        // onlineOptionsProblem accepted.
        plan.room = options.room && *options.room != "new" ? *net::normaliseRoomCode(*options.room) : "new";
    }
    // The page shows what the session does (the room code to give a friend, the addresses), or why it could not.
    std::string error;
    if (!KSOnlineSession::begin(plan, error)) {
        // Logged too, since present() shows nothing while there is no home screen.
        platform::log("online: %@", error);
        KSOnlinePage::present(error);
        return;
    }
    KSOnlinePage::present("");
}

void finishOnline() {
    // Leaving comes first, because its farewell still needs the network running.
    KSOnlineSession::leaveAtExit();
    net::shutdown();
}
