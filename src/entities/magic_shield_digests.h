#pragma once
// The one version of the magic-shield script and of the library it loads that
// the native run reproduces: FNV-1a 64 of each file's bytes, carriage returns
// left out.
#include <cstdint>

namespace kr {

inline constexpr const char* kMagicShieldScript = "data/scripts/projectiles/magic_shield_part.lua";
inline constexpr const char* kMagicShieldUtilities = "data/scripts/lib/utilities.lua";
inline constexpr uint64_t kMagicShieldScriptDigest = 0xee16279e190f46feull;
inline constexpr uint64_t kMagicShieldUtilitiesDigest = 0x7cf3134befd1b1edull;

}  // namespace kr
