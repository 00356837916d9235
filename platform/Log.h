#pragma once

// The diagnostic log: one line at a time, to standard error unless a test has set a sink.

#include <functional>
#include <string>

#include "platform/Format.h"

namespace platform {

// Writes one diagnostic line (standard error unless a sink is set).
void logLine(const std::string& line);
template <class... Args>
void log(const std::string& fmt, const Args&... args) {
    logLine(format(fmt, args...));
}
// Tests capture the log; an empty function restores standard error.
void setLogSink(std::function<void(const std::string&)> sink);

}  // namespace platform
