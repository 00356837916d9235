#pragma once

#include <cstdio>
#include <string>

#include "platform/Geometry.h"

namespace platform {

// Writes the touches of a run as script lines, flushed one by one so that a run that is killed still leaves a
// usable script. Until it is opened it writes nothing.
class ScriptRecorder {
public:
    ScriptRecorder() = default;
    ~ScriptRecorder();
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    // Starts the file with the run's seed; false when it cannot be opened or that first line not written.
    bool open(const std::string& path, unsigned long long seed);
    // One touch line: "TIME KIND X Y", with numbers that read back exactly. A point that is not finite, or a
    // time past the day a script may last, would write a line the parser refuses, so it is left out.
    void touch(double t, const char* kind, Point p);
    // A key line, "TIME key NAME down|up", with SDL's name for the key's place.
    void key(double t, const std::string& name, bool down);
    // A pad line: "TIME pad N add LAYOUT|remove|button NAME down|up|axis NAME VALUE".
    void pad(double t, const std::string& what);
    // Typed text: "TIME text 'TEXT'", quoted as scriptText quotes it, in as many lines as a script line holds.
    void text(double t, const std::string& utf8);
    // What an online match heard or decided: "TIME online 'WORDS'", quoted as scriptText quotes it.
    void online(double t, const std::string& words);
    // The recorder of the run, while one is open.
    static ScriptRecorder* active();
    // The run's end: "TIME quit", so that the recording plays back for as long as the run lasted.
    void quit(double t);
    // Closes the file; false when any line since it was opened could not be written. The first failure is
    // reported on standard error when it happens, and nothing more is written after it.
    bool close();
    bool failed() const { return failed_; }

private:
    bool check(bool ok);
    void line(double t, const std::string& rest);

    std::FILE* file_ = nullptr;
    std::string path_;
    bool failed_ = false;
};

}  // namespace platform
