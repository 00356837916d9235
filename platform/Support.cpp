/*
 * Formats and writes log lines, draws seeded random numbers and turns resource names into paths
 * under one folder. Formatting takes two steps: "%@" is rewritten to "%s", then vsnprintf measures
 * and prints the text. The log sink, the random engine and the resource folder are function-local
 * statics, built at first use, so code that runs during static initialisation can already call in
 * here.
 */
#include "platform/Support.h"

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace platform {

namespace detail {

// Runs vsnprintf twice, once to measure and once to write. The first run uses up its va_list, so
// the second needs the copy. An empty result or an error (n of 0 or less) gives an empty string.
std::string formatPrintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        // The extra byte is for the terminator: "ab" gives n = 2 and a buffer of 3, of which 2 are
        // kept.
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), fmt, again);
        out.assign(buffer.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

// "%-5@" becomes "%-5s", while "%%@" stays as it is, because both percent signs are taken together
// and the "@" is then plain text.
std::string convertObjectSpecifiers(const std::string& fmt) {
    std::string out;
    out.reserve(fmt.size());
    for (size_t i = 0; i < fmt.size(); ++i) {
        out += fmt[i];
        if (fmt[i] != '%') continue;
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Copy flags, width, precision and length up to the conversion letter, which for "%@" becomes 's'.
        size_t j = i + 1;
        while (j < fmt.size() && std::strchr("-+ #0123456789.*hlLqjzt", fmt[j]) != nullptr) out += fmt[j++];
        if (j < fmt.size()) out += fmt[j] == '@' ? 's' : fmt[j];
        i = j;
    }
    return out;
}

}  // namespace detail

namespace {

std::function<void(const std::string&)>& logSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

// Until seedRandom is called the engine has its fixed default seed, so such runs all draw the same
// numbers.
std::mt19937& generator() {
    static std::mt19937 engine;
    return engine;
}

std::string& resourceDir() {
    static std::string dir = KESTRIN_RESOURCE_DIR;
    return dir;
}

}  // namespace

void logLine(const std::string& line) {
    if (logSink()) {
        logSink()(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void setLogSink(std::function<void(const std::string&)> sink) { logSink() = std::move(sink); }

// Dropping the lowest of the 32 bits keeps the result non-negative as an int: 0xffffffff becomes
// 0x7fffffff.
int random() { return static_cast<int>(generator()() >> 1); }

void seedRandom(unsigned long long seed) {
    // Both halves of the seed count, so that seeds taken from the clock in nanoseconds stay distinct.
    std::seed_seq sequence{static_cast<unsigned>(seed & 0xffffffffu), static_cast<unsigned>(seed >> 32)};
    generator().seed(sequence);
}

void Bundle::setResourceDirectory(const std::string& dir) { resourceDir() = dir; }

const std::string& Bundle::resourceDirectory() { return resourceDir(); }

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) {
    if (name.empty()) return std::nullopt;
    auto path = resolve(type.empty() ? name : name + "." + type);
    if (!path) return std::nullopt;
    std::error_code error;
    // The error_code overload reports failure instead of throwing, so a missing file and a folder
    // both end as nullopt.
    if (!std::filesystem::is_regular_file(*path, error)) return std::nullopt;
    return path;
}

std::optional<std::string> Bundle::resolve(const std::string& relativePath) {
    if (relativePath.empty() || relativePath.front() == '/') return std::nullopt;
    size_t start = 0;
    while (start <= relativePath.size()) {
        size_t end = relativePath.find('/', start);
        if (end == std::string::npos) end = relativePath.size();
        // Whole segments are compared: "a/../b" is refused, "a..b/c" is allowed.
        if (relativePath.compare(start, end - start, "..") == 0) return std::nullopt;
        start = end + 1;
    }
    const std::string& dir = resourceDir();
    if (dir.empty()) return relativePath;
    return dir.back() == '/' ? dir + relativePath : dir + "/" + relativePath;
}

}  // namespace platform
