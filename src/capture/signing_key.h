#pragma once
// The key that signs exported GIF files. It is a setting of the installation,
// never part of the program: the environment switch KR_GIFKEY, else the file
// gif_signing_key.txt in the program's own save folder. A key is 48 characters
// of letters, digits, '-' and '_'; its ASCII bytes are the HMAC key. The key is
// never printed or logged.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

bool valid_signing_key(std::string_view key);

// save/gif_signing_key.txt beside the program.
std::filesystem::path signing_key_file();

// The key from `env_value` when it is set and not empty, else from `file`
// (trailing line breaks ignored). Nothing when neither holds a valid key;
// `problem` then says why, without the key.
std::optional<std::string> read_signing_key(const char* env_value, const std::filesystem::path& file,
                                            std::string& problem);

// The process-wide key, looked up once. When there is none, one line on
// standard output says that GIFs are exported unsigned.
const std::optional<std::string>& gif_signing_key();

// A new key of 48 characters drawn from the system's random source; nothing
// when the source fails.
std::optional<std::string> random_signing_key();

// Writes a valid key to `file` (its folder created when missing), readable and
// writable by the owner only, replacing an old key in one rename.
bool store_signing_key(const std::filesystem::path& file, std::string_view key);

}  // namespace kr
