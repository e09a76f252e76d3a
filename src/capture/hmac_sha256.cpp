#include "capture/hmac_sha256.h"

#include "capture/sha256.h"

#include <array>
#include <cstring>

namespace kr {

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
    constexpr size_t kBlock = 64;
    std::array<uint8_t, kBlock> block{};
    if (key.size() > kBlock) {
        Sha256 key_hash;
        key_hash.update(key.data(), key.size());
        auto digest = key_hash.finish();
        std::memcpy(block.data(), digest.data(), digest.size());
    } else {
        std::memcpy(block.data(), key.data(), key.size());
    }

    std::array<uint8_t, kBlock> pad;
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
    Sha256 inner;
    inner.update(pad.data(), pad.size());
    inner.update(message.data(), message.size());
    auto inner_digest = inner.finish();

    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5C;
    Sha256 outer;
    outer.update(pad.data(), pad.size());
    outer.update(inner_digest.data(), inner_digest.size());
    auto digest = outer.finish();
    return hex_lower(digest.data(), digest.size());
}

}  // namespace kr
