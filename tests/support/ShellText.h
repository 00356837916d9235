#pragma once

// What the tests that run the real binary through a shell need: a file's whole text, and a word quoted so
// that the shell passes it on unchanged whatever it holds.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace shelltext {

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace shelltext
