/*
 * Builds strings by printf-style formatting and by JSON quoting. The header's format template has
 * convertObjectSpecifiers turn "%@" into "%s", then hands the result to formatPrintf with the
 * arguments; jsonString works apart from both.
 */
#include "platform/Format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform::detail {

std::string formatPrintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The measuring call uses up args, so the writing call needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    // A negative n, vsnprintf's error result, gives an empty string, as empty output does.
    if (n > 0) {
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), fmt, again);
        out.assign(buffer.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

std::string convertObjectSpecifiers(const std::string& fmt) {
    std::string out;
    out.reserve(fmt.size());
    for (size_t i = 0; i < fmt.size(); ++i) {
        out += fmt[i];
        if (fmt[i] != '%') continue;
        // Both signs are taken together, so "%%@" stays as it is rather than becoming "%%s".
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Copy flags, width, precision and length up to the conversion letter, which for "%@" becomes 's'.
        size_t j = i + 1;
        while (j < fmt.size() && std::strchr("-+ #0123456789.*hlLqjzt", fmt[j]) != nullptr) out += fmt[j++];
        if (j < fmt.size()) out += fmt[j] == '@' ? 's' : fmt[j];
        // Leaves i on the conversion letter; the loop's ++i steps past it.
        i = j;
    }
    return out;
}

}  // namespace platform::detail

namespace platform {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and escaped as control
    // characters.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace platform
