/*
 * Keeps one shared match link, handing out copies only while its match lives.
 */
#include "flight/KSMatchLink.h"

namespace {
KSMatchLink& registered() {
    static KSMatchLink link;
    return link;
}
}  // namespace

KSMatchLink KSMatchLink::current() {
    // An empty link's functions are unset and throw if called, so callers check isAlive() first.
    if (!registered().isAlive()) return {};
    return registered();
}

void KSMatchLink::setCurrent(KSMatchLink link) { registered() = std::move(link); }
