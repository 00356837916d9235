#pragma once
// Numbers as decimal text, exactly: the shortest text that reads back as the same number (std::to_chars without a
// format, or with std::chars_format::fixed), and the reading back. The standard library of the browser build has
// no std::to_chars or std::from_chars for floating point; there the same texts come from the C library's
// correctly rounded printf and strtod, so that a page writes its state lines and its online messages as the
// desktop does, character for character.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The texts of std::to_chars made from the C library's printf and strtod, for a standard library without them; on
// every build, so that the tests hold them to std::to_chars's own.
namespace decimal_detail {

// The shortest digits (no point) that read back as v, and the exponent of the first, as %e writes them.
template <class T>
void shortestDigits(T v, std::string& digits, int& exponent) {
    char buf[64];
    for (int precision = 0; precision < 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, static_cast<double>(v));
        const T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buf, nullptr))
                                                    : static_cast<T>(std::strtod(buf, nullptr));
        if (back == v) break;
    }
    std::string_view text = buf;
    const size_t e = text.find('e');
    exponent = std::atoi(buf + e + 1);
    digits.clear();
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

inline std::string fixedFrom(const std::string& digits, int exponent) {
    std::string out;
    if (exponent < 0) {
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
        out = digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." + digits.substr(static_cast<size_t>(exponent) + 1);
    }
    return out;
}

inline std::string scientificFrom(const std::string& digits, int exponent) {
    std::string out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return out + e;
}

// The shortest text that reads back as v, fixed or scientific as std::to_chars chooses.
template <class T>
std::string shortestByPrintf(T v, bool fixedOnly) {
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    const std::string sign = std::signbit(v) ? "-" : "";
    if (v == 0) return sign + "0";
    std::string digits;
    int exponent = 0;
    shortestDigits(std::fabs(v), digits, exponent);
    // A whole number past its shortest digits is written out exactly, as to_chars writes it in fixed notation.
    std::string fixed;
    if (exponent >= 0 && static_cast<size_t>(exponent) + 1 >= digits.size()) {
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(v)));
        fixed = whole;
    } else {
        fixed = fixedFrom(digits, exponent);
    }
    if (fixedOnly) return sign + fixed;
    const std::string scientific = scientificFrom(digits, exponent);
    return sign + (scientific.size() < fixed.size() ? scientific : fixed);
}

// std::from_chars for a float, made from strtof: the whole text, no leading space or '+'. Only numbers are read:
// "inf" and "nan", which from_chars takes, are refused (the game's readers refuse them before they ask).
inline std::errc readByStrtof(std::string_view text, float& out, bool fixedOnly) {
    if (text.empty() || text.front() == ' ' || text.front() == '+' || text.size() > 200) return std::errc::invalid_argument;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || (!fixedOnly && (c == 'e' || c == 'E' || c == '+'))))
            return std::errc::invalid_argument;
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::errc::invalid_argument;
    // A C library may say ERANGE for a number below the smallest normal float, which from_chars reads as it is.
    if (errno == ERANGE && (v == 0 || std::isinf(v))) return std::errc::result_out_of_range;
    out = v;
    return std::errc();
}

}  // namespace decimal_detail

// The shortest text that reads back as v: fixed or scientific, whichever is shorter (fixed when they tie); only
// fixed when `fixedOnly`. "inf", "-inf" and "nan" for those.
template <class T>
std::string shortestDecimal(T v, bool fixedOnly = false) {
#ifdef __EMSCRIPTEN__
    return decimal_detail::shortestByPrintf(v, fixedOnly);
#else
    char buf[400];
    const auto [end, error] = fixedOnly ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                                        : std::to_chars(buf, buf + sizeof buf, v);
    return error == std::errc() ? std::string(buf, end) : std::string();
#endif
}

// Reads the whole of `text` as a float, as std::from_chars does (no leading space or '+'); out of range says
// std::errc::result_out_of_range, anything else that is not a number std::errc::invalid_argument.
inline std::errc readDecimal(std::string_view text, float& out, bool fixedOnly = false) {
#ifdef __EMSCRIPTEN__
    return decimal_detail::readByStrtof(text, out, fixedOnly);
#else
    float v = 0;
    const auto [end, error] = fixedOnly ? std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed)
                                        : std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc()) return error;
    if (end != text.data() + text.size()) return std::errc::invalid_argument;
    out = v;
    return std::errc();
#endif
}

}  // namespace platform
