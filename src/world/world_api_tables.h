#pragma once
// The binding tables of the engine API families whose bodies live in world
// generation; the world's host makers bind them with bind_api.
#include <span>

#include "lua/api_registry.h"

namespace kr {

// Biome family: the modifier table's six Biome functions.
std::span<const ApiBinding> biome_api();
// Biome-modifier family: the modifier host's own GameIsModeFullyDeterministic
// and StatsGlobalGetValue.
std::span<const ApiBinding> biome_modifier_api();

}  // namespace kr
