#pragma once
// The scripts' GUI functions belong to the game family but live in the UI
// library, which links the entity runtime, so the engine core binds them: on
// the entity world's host at start-up and on the mod host when it joins.
#include "lua/api_registry.h"

namespace kr {

class LuaHost;

void bind_script_gui(LuaHost& host, LuaHostKind kind);

}  // namespace kr
