#pragma once

#include <string>
#include <type_traits>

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

// The text as a JSON string, quotes included: quotes, backslashes and control characters escaped, every other
// byte as it is (the state line's texts, and the online side's objects in it).
std::string jsonString(const std::string& text);

}  // namespace platform
