#pragma once

// A fuzz target's own folder for the files it writes, made once and removed as the fuzzer exits: in memory
// where the system has a folder for it, so that the disk's flushes of each saved file do not set the pace.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/Require.h"

inline std::string& fuzzScratchFolder() {
    static std::string folder;
    return folder;
}

inline const std::string& makeFuzzScratchFolder(const std::string& name) {
    std::error_code ec;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
    std::string pattern = base + "/kestrin-fuzz-" + name + "-XXXXXX";
    REQUIRE(mkdtemp(pattern.data()) != nullptr);
    fuzzScratchFolder() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(fuzzScratchFolder(), ignored);
    });
    return fuzzScratchFolder();
}
