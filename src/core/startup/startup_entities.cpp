// Start-up steps 13 to 16: the player and the start entities, first in the
// GPU entity table, then in the entity world with the same ids.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/deferred_spawns.h"
#include "core/engine_startup.h"
#include "core/engine_state.h"
#include "core/start_entity_ids.h"
#include "entities/entity_runtime.h"
#include "lua/component_def.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

const char kPlayerFile[] = "data/entities/player.xml";

// One entity of the start spawn list, with the GPU slot it was given (-1: none).
struct StartSpawn {
    std::string file;
    double x = 0, y = 0;
    std::vector<ComponentDef> extra;
    int gpu_slot = -1;
};

}  // namespace

void start_entities(Engine& e) {
    // 13. The GPU entity table places the player and the start spawns of the
    // world; until it exists there is no player slot and no spawn has a slot.
    std::vector<StartSpawn> start_spawns;
    for (size_t i : e.start_spawns) {
        const DeferredSpawn& d = e.spawns.deferred_spawns[i];
        start_spawns.push_back({d.file, d.x, d.y, d.overrides, -1});
    }
    e.player_present = false;
    e.entity_slots = 0;

    // 14. World seed holder and the entity Lua host.
    e.seed.world_seed = int32_t(e.options.world_seed);
    e.entity_lua = std::make_unique<LuaHost>(*e.wak, &e.seed);
    e.entity_lua->game_folder = std::filesystem::path(e.wak_path).parent_path().string();

    // 15. The entity world.
    e.entity_world = make_entity_runtime(*e.wak, *e.entity_lua);
    EntityRuntime& world = *e.entity_world;

    // 16. The same entities in the entity world; ids are GPU slot + 1.
    int counter = 0;
    if (e.player_present) {
        world.spawn_from_xml(kPlayerFile, e.options.spawn_x, e.options.spawn_y, 1, true, nullptr);
        world.set_player(1);
        counter = 1;
    }
    std::vector<int> slots;
    for (const StartSpawn& s : start_spawns) slots.push_back(s.gpu_slot);
    const std::vector<StartEntityId> ids = assign_start_entity_ids(slots, counter);
    for (size_t i = 0; i < start_spawns.size(); ++i) {
        const StartSpawn& s = start_spawns[i];
        const int id = world.spawn_from_xml(s.file, s.x, s.y, ids[i].id, true, &s.extra);
        if (EntityRecord* rec = world.find_entity(id)) rec->gpu_slot = ids[i].slot;
        DeferredSpawn& queued = e.spawns.deferred_spawns[e.start_spawns[i]];
        queued.entity = id;
        queued.alive = id != 0;
    }
    std::printf("entity runtime: %d entities, %zu script errors at start\n", counter, world.script_errors.size());
    for (const std::string& err : world.script_errors) std::printf("  %s\n", err.substr(0, 200).c_str());
    world.clear_script_errors();
}

}  // namespace kr
