// The recorded-spawn family: a world-generation host has no entity world, so
// its entity loads become spawn records with the host's next spawn id.
#include "lua/api_args.h"
#include "lua/lua_host.h"
#include "world/world_api_tables.h"

namespace kr {

namespace {

int api_recorded_entity_load(LuaHost* host, lua_State* L) {
    SpawnRecord r;
    r.kind = 0;
    r.file = lua_string_arg_or(L, 1, std::string());
    r.x = lua_number_arg_or(L, 2, 0.0);
    r.y = lua_number_arg_or(L, 3, 0.0);
    r.id = host->next_spawn_id++;
    lua_pushnumber(L, r.id);
    host->record_spawn(std::move(r));
    return 1;
}

}  // namespace

std::span<const ApiBinding> recorded_spawn_api() {
    static constexpr ApiBinding kBindings[] = {
        {"EntityLoad", api_recorded_entity_load},
        {"EntityLoadCameraBound", api_recorded_entity_load},
        {"EntityLoadEndGameItem", api_recorded_entity_load},
    };
    return kBindings;
}

}  // namespace kr
