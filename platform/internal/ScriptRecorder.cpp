#include "platform/internal/ScriptRecorder.h"

#include "platform/internal/NumberText.h"

namespace platform {

bool ScriptRecorder::open(const std::string& path, unsigned long long seed) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return false;
    std::fprintf(file_, "seed %llu\n", seed);
    std::fflush(file_);
    return true;
}

ScriptRecorder::~ScriptRecorder() {
    if (file_) std::fclose(file_);
}

void ScriptRecorder::touch(double t, const char* kind, Point p) {
    if (!file_) return;
    std::fprintf(file_, "%s %s %s %s\n", exactText(t).c_str(), kind, exactText(p.x).c_str(), exactText(p.y).c_str());
    std::fflush(file_);
}

void ScriptRecorder::quit(double t) {
    if (!file_) return;
    std::fprintf(file_, "%s quit\n", exactText(t).c_str());
    std::fflush(file_);
}

}  // namespace platform
