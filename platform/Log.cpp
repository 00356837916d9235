/*
 * Sends each diagnostic line to the sink if one is set, otherwise to standard error with a newline
 * and a flush, so that it shows at once.
 */
#include "platform/Log.h"

#include <cstdio>

namespace platform {

namespace {

std::function<void(const std::string&)>& logSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void logLine(const std::string& line) {
    if (logSink()) {
        logSink()(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void setLogSink(std::function<void(const std::string&)> sink) { logSink() = std::move(sink); }

}  // namespace platform
