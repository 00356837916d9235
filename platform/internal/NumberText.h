#pragma once

#include "platform/Decimal.h"

// Numbers read from and written into the command line, scripts and state lines.

#include <charconv>
#include <string>

namespace platform {

// Whole decimal numbers only: no sign, no spaces, no trailing text.
bool parseUnsigned(const std::string& s, unsigned long long& out);
// A finite decimal number with nothing before or after it.
bool parseNumber(const std::string& s, double& out);

// Four decimals, as the state line writes its fallback time.
std::string fixed4(double v);

// The shortest text that reads back as exactly this number, so that a recorded touch replays at the very time
// and point it had: a drag a hundredth of a point off aims the arrow differently, and a touch a ten-thousandth
// of a second late can fall after a timer it came before.
template <class T>
std::string exactText(T v) {
    std::string text = shortestDecimal(v);
    return text.empty() ? fixed4(v) : text;
}

}  // namespace platform
