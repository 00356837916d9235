#include "platform/internal/Quote.h"

#include <cstdio>

namespace platform {

namespace {

std::string quote(const std::string& text, size_t limit, int alsoEscaped) {
    std::string out = "'";
    size_t shown = 0;
    for (unsigned char c : text) {
        if (shown == limit) {
            out += "...";
            break;
        }
        ++shown;
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f || c == alsoEscaped) {
            // Bytes above 0x7f are escaped too: a lone one is not text, and C1 controls start escape sequences
            // on some terminals.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

}  // namespace

std::string quoted(const std::string& text, size_t limit) { return quote(text, limit, -1); }

std::string quotedWhole(const std::string& text, char alsoEscaped) {
    return quote(text, text.size(), static_cast<unsigned char>(alsoEscaped));
}

}  // namespace platform
