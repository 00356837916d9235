#pragma once

// The fuzz targets' check: names the property that failed, so that a finding says what is wrong as well as
// where.

#include <cstdio>
#include <cstdlib>

inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

#define REQUIRE(condition) require(condition, #condition)
