#pragma once
// Reading a KR_ switch from the environment, for the switches structs that read
// theirs once at start-up.
#include <cstdlib>
#include <optional>
#include <string>

namespace kr {

// The variable's text, or nothing when it is not set.
inline std::optional<std::string> env_text(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

inline bool env_is_set(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace kr
