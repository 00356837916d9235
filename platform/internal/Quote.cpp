#include "platform/internal/Quote.h"

#include <cstdio>

namespace platform {

std::string quoted(const std::string& text, size_t limit) {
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
        } else if (c < 0x20 || c >= 0x7f) {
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

}  // namespace platform
