#pragma once
// Bodies of the entity family's queries that names of other families share.
struct lua_State;

namespace kr {

class LuaHost;

// Arguments entity a, entity b: the relation of their herds as a number; 0
// when either is missing or has no herd, and without an entity world.
int api_EntityGetHerdRelation(LuaHost* host, lua_State* L);

}  // namespace kr
