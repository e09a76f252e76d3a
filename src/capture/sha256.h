#pragma once
// SHA-256 (FIPS 180-4): the digest behind the signature of exported GIF files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kr {

class Sha256 {
public:
    Sha256();
    void update(const void* data, size_t size);
    std::array<uint8_t, 32> finish();

private:
    void transform(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> buffer_{};
    size_t buffered_ = 0;
    uint64_t total_bytes_ = 0;
};

// Two lower-case hexadecimal characters per byte, high nibble first.
std::string hex_lower(const uint8_t* bytes, size_t count);

}  // namespace kr
