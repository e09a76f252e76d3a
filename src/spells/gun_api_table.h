#pragma once
// The binding table of the engine API's gun family: the functions gun.lua
// calls back while a wand is cast. Bodies in lua_api_gun.cpp; the gun
// runtime binds them on its own host with bind_api.
#include <span>

#include "lua/api_registry.h"

namespace kr {

std::span<const ApiBinding> gun_api();

}  // namespace kr
