#pragma once
// The system's shared string hash: 64-bit FNV-1a. Every string-keyed table uses it.
#include <cstdint>
#include <string>
#include <string_view>

namespace kr {

constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

constexpr uint64_t fnv1a64(const void* data, size_t n, uint64_t h = kFnvOffsetBasis) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= kFnvPrime;
    }
    return h;
}

constexpr uint64_t fnv1a64(std::string_view s) {
    uint64_t h = kFnvOffsetBasis;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= kFnvPrime;
    }
    return h;
}

// Hash functor for std::unordered_map keyed by text; transparent so that
// lookups by string_view need no copy.
struct FnvHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return size_t(fnv1a64(s)); }
    size_t operator()(const std::string& s) const { return size_t(fnv1a64(s)); }
    size_t operator()(const char* s) const { return size_t(fnv1a64(std::string_view(s))); }
};

}  // namespace kr
