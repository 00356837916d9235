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

    // Starts the file with the run's seed; false when it cannot be written.
    bool open(const std::string& path, unsigned long long seed);
    // One touch line: "TIME KIND X Y", with numbers that read back exactly.
    void touch(double t, const char* kind, Point p);
    // The run's end: "TIME quit", so that the recording plays back for as long as the run lasted.
    void quit(double t);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace platform
