#pragma once
// Lua's pattern functions (string.find, match, gmatch, gsub) with the same
// answers as the library's own, whose matcher counts its steps against the
// budget of the run in progress: a pattern that backtracks without end is cut
// off like an endless loop, with the budget's "ran too long" line. A pattern
// over kMaxPatternBytes or nesting deeper than kMaxPatternDepth is refused.
#include <cstddef>

struct lua_State;

namespace kr {

inline constexpr size_t kMaxPatternBytes = size_t(64) << 10;
inline constexpr int kMaxPatternDepth = 200;

// Replaces the four functions in the state's string library, which the
// strings' methods share.
void count_string_patterns(lua_State* L);

}  // namespace kr
