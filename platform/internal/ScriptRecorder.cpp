/*
 * Writes script lines to a file and flushes after each one, so a write error shows at the line
 * that met it. key, pad, text and online build their part and pass it to line, while touch and
 * quit write their own. check keeps the first failure in failed_, after which the writers return
 * early. open has to succeed first, since they also do nothing while file_ is null.
 */
#include "platform/internal/ScriptRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/Script.h"
#include "platform/internal/NumberText.h"
#include "platform/internal/Quote.h"

namespace platform {

namespace {
ScriptRecorder* gActive = nullptr;
}

bool ScriptRecorder::open(const std::string& path, unsigned long long seed) {
    gActive = this;
    path_ = path;
    failed_ = false;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return false;
    // A full disk takes the open and refuses the first flush: the recording is refused at once, like a
    // path that cannot be opened.
    if (std::fprintf(file_, "seed %llu\n", seed) < 0 || std::fflush(file_) != 0) {
        std::fclose(file_);
        // A null file_ makes later writes do nothing. failed_ stays false and nothing is printed,
        // so the return value alone tells of this failure.
        file_ = nullptr;
        return false;
    }
    return true;
}

ScriptRecorder::~ScriptRecorder() { close(); }

// Passes ok through and reports just the first failure. It has to follow the failed call closely,
// because the message reads errno.
bool ScriptRecorder::check(bool ok) {
    if (ok || failed_) return ok;
    failed_ = true;
    std::fprintf(stderr, "kestrin: --record %s: cannot be written (%s); the recording is incomplete\n",
                 quoted(path_, kFileNameLimit).c_str(), std::strerror(errno));
    std::fflush(stderr);
    return false;
}

void ScriptRecorder::touch(double t, const char* kind, Point p) {
    if (!file_ || failed_) return;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || t > kLatestScriptTime) return;
    const bool written =
        std::fprintf(file_, "%s %s %s %s\n", exactText(t).c_str(), kind, exactText(p.x).c_str(), exactText(p.y).c_str()) >= 0;
    check(written && std::fflush(file_) == 0);
}

void ScriptRecorder::line(double t, const std::string& rest) {
    if (!file_ || failed_ || t > kLatestScriptTime) return;
    const bool written = std::fprintf(file_, "%s %s\n", exactText(t).c_str(), rest.c_str()) >= 0;
    check(written && std::fflush(file_) == 0);
}

void ScriptRecorder::key(double t, const std::string& name, bool down) {
    line(t, "key " + name + (down ? " down" : " up"));
}

void ScriptRecorder::pad(double t, const std::string& what) { line(t, "pad " + what); }

void ScriptRecorder::text(double t, const std::string& utf8) {
    for (size_t at = 0; at < utf8.size(); at += kLongestScriptText)
        line(t, "text " + scriptText(utf8.substr(at, kLongestScriptText)));
}

void ScriptRecorder::online(double t, const std::string& words) {
    // Words over the limit are left out whole, where text splits a long string over several lines.
    if (words.size() <= kLongestOnlineLine) line(t, "online " + scriptText(words));
}

ScriptRecorder* ScriptRecorder::active() { return gActive; }

bool ScriptRecorder::close() {
    // Another recorder may have been opened since; that one stays active.
    if (gActive == this) gActive = nullptr;
    if (file_) {
        const bool closed = std::fclose(file_) == 0;
        // Cleared so that the destructor, which calls close again, does not close the file twice.
        file_ = nullptr;
        if (!failed_) check(closed);
    }
    return !failed_;
}

void ScriptRecorder::quit(double t) {
    if (!file_ || failed_) return;
    // A script holds at most a day, so a longer session's recording ends there.
    const bool written = std::fprintf(file_, "%s quit\n", exactText(std::min(t, kLatestScriptTime)).c_str()) >= 0;
    check(written && std::fflush(file_) == 0);
}

}  // namespace platform
