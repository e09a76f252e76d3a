/*
 * One handler serves all three load names: it turns the file and position arguments into a spawn
 * record and gives the script an id from the host's counter.
 */
#include "world/recorded_loads.h"

#include "lua/api_args.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

int api_recorded_entity_load(LuaHost* host, lua_State* L) {
    SpawnRecord r;
    r.kind = 0;
    r.file = lua_string_arg_or(L, 1, std::string());
    r.x = lua_number_arg_or(L, 2, 0.0);
    r.y = lua_number_arg_or(L, 3, 0.0);
    r.id = host->next_spawn_id++;
    // Pushed before the record is moved into the host.
    lua_pushnumber(L, r.id);
    host->record_spawn(std::move(r));
    return 1;
}

}  // namespace

void register_recorded_loads(LuaHost& host) {
    for (const char* name : {"EntityLoad", "EntityLoadCameraBound", "EntityLoadEndGameItem"})
        host.register_function(name, api_recorded_entity_load);
}

}  // namespace kr
