#pragma once

// Pictures and tiles come and go in blocks of a few hundred kilobytes to a dozen megabytes. glibc raises the size
// it maps blocks on their own from each large block freed, so that after the menu's pictures go, the backdrops'
// pixels would come from the heap and stay held by it once freed. A fixed threshold keeps every block above it
// mapped on its own, given back the moment it is freed.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform::heap {

inline void mapLargeBlocksOnTheirOwn() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace platform::heap
