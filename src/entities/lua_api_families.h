#pragma once
// Binds the entity family's tables, and the game family's where the host's
// kind binds it, on a host its owner has just built. Each body decides on
// every call from the host's world whether it acts on an entity world.
#include "lua/api_registry.h"

namespace kr {

class LuaHost;

// Every entity-family table, on a host of any kind; and the game family's
// tables on kinds that bind it from the start (the entity runtime host).
void bind_entity_families(LuaHost& host, LuaHostKind kind);
// The game family's tables on a host whose kind binds them: the mod host
// takes them when it joins the entity world. Throws std::logic_error for a
// kind that never binds the game family.
void bind_game_family(LuaHost& host, LuaHostKind kind);

}  // namespace kr
