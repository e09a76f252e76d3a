#pragma once
// HMAC-SHA-256 (RFC 2104) with a hexadecimal result, for signing GIF metadata.

#include <string>
#include <string_view>

namespace kr {

// 64 lower-case hexadecimal characters.
std::string hmac_sha256_hex(std::string_view key, std::string_view message);

}  // namespace kr
