// The page writes its state lines, recordings, settings and online messages with the C library's printf and reads
// them with strtof (its standard library has no floating to_chars or from_chars); the desktop uses to_chars and
// from_chars. Both must give the same text for the same number, or a page and a desktop game would disagree on
// the shots they send each other and on every state line.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/Decimal.h"

using platform::decimal_detail::readByStrtof;
using platform::decimal_detail::shortestByPrintf;

namespace {

template <class T>
std::string byToChars(T v, bool fixedOnly) {
    char buf[400];
    const auto [end, error] = fixedOnly ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                                        : std::to_chars(buf, buf + sizeof buf, v);
    return error == std::errc() ? std::string(buf, end) : std::string("(error)");
}

template <class T>
void expectSameText(T v) {
    EXPECT_EQ(shortestByPrintf(v, false), byToChars(v, false)) << "plain, " << static_cast<double>(v);
    if (std::fabs(v) < 1e30 || !std::isfinite(v)) {
        EXPECT_EQ(shortestByPrintf(v, true), byToChars(v, true)) << "fixed, " << static_cast<double>(v);
    }
}

}  // namespace

TEST(Decimal, ThePagesTextOfANumberIsTheDesktops) {
    const double cases[] = {0.0, -0.0, 1, -1, 0.5, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 12.5, 123.25, 100, 1000, 1e6,
                            1234567, 123456789, 1e15, 1e16, 1e17, 1e21, 1e22, 1e23, 1.5e300, 1e-4, 1e-5, 1.25e-7,
                            3.141592653589793, 2.718281828459045, 5000, 4999.999, 80.0 / 3, 1.0 / 80, 9.5367431640625e-07,
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (double d : cases) {
        expectSameText(d);
        expectSameText(static_cast<float>(d));
    }
    // Every kind of number a float or a double can hold: random bit patterns, and the game's own ranges.
    std::mt19937_64 random(20270103);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isnan(d)) continue;
        expectSameText(d);
        const auto fbits = static_cast<std::uint32_t>(bits >> 32);
        float f;
        std::memcpy(&f, &fbits, sizeof f);
        if (!std::isnan(f)) expectSameText(f);
        expectSameText(static_cast<float>(std::ldexp(static_cast<double>(bits % 1000000), -10)));
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(Decimal, ThePageReadsANumberAsTheDesktopDoes) {
    struct Case {
        const char* text;
        bool fixedOnly;
    };
    const Case cases[] = {{"0", false},      {"-0", false},   {"0.75", true},     {"1", true},       {"12.5", false},
                          {"1e3", false},    {"1E-3", false}, {"-2.5e+2", false}, {"1e-50", false},  {"1e50", false},
                          {"1e-40", false},  {".5", false},   {"5.", false},      {"1.2.3", false},  {"", false},
                          {"-", false},      {"+1", false},   {" 1", false},      {"1 ", false},     {"1e", false},
                          {"0x10", false},   {"1e3", true},   {"3.4028235e38", false}, {"3.5e38", false}};
    for (const Case& c : cases) {
        float page = -7, desktop = -7;
        const std::errc pageSays = readByStrtof(c.text, page, c.fixedOnly);
        const auto [end, error] =
            c.fixedOnly ? std::from_chars(c.text, c.text + std::strlen(c.text), desktop, std::chars_format::fixed)
                        : std::from_chars(c.text, c.text + std::strlen(c.text), desktop);
        const bool whole = error == std::errc() && end == c.text + std::strlen(c.text);
        const std::errc desktopSays = whole ? std::errc() : error == std::errc() ? std::errc::invalid_argument : error;
        EXPECT_EQ(pageSays, desktopSays) << "'" << c.text << "'";
        if (pageSays == std::errc() && desktopSays == std::errc()) {
            EXPECT_EQ(page, desktop) << "'" << c.text << "'";
        }
    }
}
