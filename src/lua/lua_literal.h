#pragma once
// Text placed into Lua source that the engine composes.
#include <string>

namespace kr {

// A Lua string literal holding the text exactly, whatever bytes it has: quotes
// and backslashes escaped, other bytes outside printable ASCII as \ddd.
std::string lua_string_literal(const std::string& text);

}  // namespace kr
