#pragma once

// Small services the game stands on: the diagnostic log, string formatting, random numbers and the resource
// bundle.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

namespace detail {
std::string formatPrintf(const char* fmt, ...);
std::string convertObjectSpecifiers(const std::string& fmt);  // "%@" becomes "%s"
template <class T>
auto toVarArg(const T& v) {
    if constexpr (std::is_same_v<std::decay_t<T>, std::string>)
        return v.c_str();
    else if constexpr (std::is_same_v<std::decay_t<T>, float>)
        return static_cast<double>(v);
    else
        return v;
}
}  // namespace detail

// printf-style formatting where "%@" stands for a std::string (or C string) argument.
template <class... Args>
std::string format(const std::string& fmt, const Args&... args) {
    return detail::formatPrintf(detail::convertObjectSpecifiers(fmt).c_str(), detail::toVarArg(args)...);
}

// Writes one diagnostic line (standard error unless a sink is set).
void logLine(const std::string& line);
template <class... Args>
void log(const std::string& fmt, const Args&... args) {
    logLine(format(fmt, args...));
}
// Tests capture the log; an empty function restores standard error.
void setLogSink(std::function<void(const std::string&)> sink);

// Random integers from 0 to 2^31 − 1. The same seed gives the same sequence.
int random();
void seedRandom(unsigned long long seed);

// Resources are looked up inside one folder. A name that would leave it (absolute, or with "..") is refused.
class Bundle {
public:
    static void setResourceDirectory(const std::string& dir);
    static const std::string& resourceDirectory();
    // The path of name.type inside the folder, if the file exists.
    static std::optional<std::string> pathForResource(const std::string& name, const std::string& type);
    // The full path of a relative resource path such as "colors/red/body.png", if it is allowed (it need not exist).
    static std::optional<std::string> resolve(const std::string& relativePath);
};

}  // namespace platform
