#pragma once
// The binding tables of the engine API families whose bodies live in the Lua
// host itself; the host's own registration binds them.
#include <span>

#include "lua/api_registry.h"

namespace kr {

// Core family: script loading, print, run flags and globals, statistics,
// spawn functions and pixel scenes, biome-map facts, ray casts, material
// lookups, the local time and the random spell actions.
std::span<const ApiBinding> core_api();
// Core family: seeding, draws and distributions of the game's generator.
std::span<const ApiBinding> random_api();
// Mod family: the biome-map picture functions.
std::span<const ApiBinding> mod_api();

}  // namespace kr
