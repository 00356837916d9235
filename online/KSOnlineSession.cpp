#include "online/KSOnlineSession.h"

struct KSOnlineSession::Impl {};

namespace {
std::shared_ptr<KSOnlineSession> gCurrent;
}

std::shared_ptr<KSOnlineSession> KSOnlineSession::current() { return gCurrent; }
std::shared_ptr<KSOnlineSession> KSOnlineSession::begin(const Plan&, std::string& error) {
    error = "online play is not there yet";
    return nullptr;
}
void KSOnlineSession::leave() { gCurrent.reset(); }
void KSOnlineSession::resetForTests() { gCurrent.reset(); }
std::optional<std::string> KSOnlineSession::room() const { return std::nullopt; }
std::vector<std::string> KSOnlineSession::hostAddresses() const { return {}; }
std::string KSOnlineSession::statusText() const { return {}; }
double KSOnlineSession::secondsLeft() const { return 0; }
std::string KSOnlineSession::stateJson() const { return "null"; }
bool KSOnlineSession::mayAim(int) const { return true; }
void KSOnlineSession::localAim(float, float) {}
void KSOnlineSession::localRelease(std::uint32_t, float, float) {}
void KSOnlineSession::localOptions(const std::string&, const std::string&) {}
void KSOnlineSession::shotAtRest(std::uint32_t, std::uint64_t) {}
KSOnlineSession::KSOnlineSession(Plan plan) : plan_(std::move(plan)) {}
KSOnlineSession::~KSOnlineSession() = default;
void KSOnlineSession::setNetworkAllowed(bool) {}
void KSOnlineSession::leaveAtExit() { gCurrent.reset(); }
bool KSOnlineSession::ended() const { return true; }
std::string KSOnlineSession::endMessage() const { return {}; }
bool KSOnlineSession::finished() const { return true; }
std::uint16_t KSOnlineSession::listeningPort() const { return 0; }
void KSOnlineSession::replayLine(const std::string&) {}
