#pragma once

#include <string>

namespace platform {

// A piece of untrusted input (a script word, an argument, a file name) as an error message shows it: in
// single quotes, at most `limit` characters of it followed by "..." when it was longer, with every control
// byte, quote and backslash escaped, so that a huge token gives a short line and no byte of it can reach the
// terminal as an escape sequence.
std::string quoted(const std::string& text, size_t limit = 40);
// The same quoting of all of the text, with `alsoEscaped` escaped too (a script's text line escapes '#', which
// would start a comment).
std::string quotedWhole(const std::string& text, char alsoEscaped);

// A file name is shown longer, since its end is often what tells two apart; it is still bounded.
constexpr size_t kFileNameLimit = 200;

}  // namespace platform
