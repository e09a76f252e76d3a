#pragma once
// The entity world's Lua host members that the engine answers: the material
// hooks (briefs, names, index by name) and the ray test of the Raytrace functions.
#include "core/glue/window_view.h"

namespace kr {

class LuaHost;

void attach_lua_host_hooks(const WindowView& window, LuaHost& host);

}  // namespace kr
