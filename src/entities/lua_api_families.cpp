#include "entities/lua_api_families.h"

#include "entities/entity_api_tables.h"

namespace kr {

namespace {

using TableFn = std::span<const ApiBinding> (*)();

// The entity family's tables, in binding order.
constexpr TableFn kEntityTables[] = {
    entity_api, entity_query_api, component_api, entity_inventory_api, entity_game_api,
};

// The game family's tables, in binding order.
constexpr TableFn kGameTables[] = {
    game_entities_api,    component_game_api, game_orbs_api,   game_ghost_api,  game_stash_api,
    game_effects_api,     game_bodies_api,    game_probes_api, world_cells_api, game_values_api,
    game_bookkeeping_api, game_input_api,     game_media_api,
};

void bind_tables(LuaHost& host, LuaHostKind kind, ApiFamily family, std::span<const TableFn> tables) {
    for (TableFn table : tables) bind_api(host, kind, family, table());
}

}  // namespace

void bind_entity_families(LuaHost& host, LuaHostKind kind) {
    bind_tables(host, kind, ApiFamily::Entity, kEntityTables);
    if (kind != LuaHostKind::Mod && host_kind_binds(kind, ApiFamily::Game)) bind_game_family(host, kind);
}

// bind_api refuses a kind of host that never binds the game family.
void bind_game_family(LuaHost& host, LuaHostKind kind) { bind_tables(host, kind, ApiFamily::Game, kGameTables); }

}  // namespace kr
