#pragma once

// The one hash of the renderer (64-bit FNV-1a), for telling one look of a quad from another.

#include <cstddef>
#include <cstdint>

namespace platform::render {

class Hash {
public:
    explicit Hash(uint64_t seed = 0) : h_(kOffset ^ seed) {}
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * kPrime;
    }
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
    uint64_t value() const { return h_; }

private:
    static constexpr uint64_t kOffset = 1469598103934665603ULL;
    static constexpr uint64_t kPrime = 1099511628211ULL;
    uint64_t h_;
};

}  // namespace platform::render
