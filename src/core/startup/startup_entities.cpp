// Start-up steps 13 to 16: the player and the start entities, first in the
// GPU entity table, then in the entity world with the same ids.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/loop/engine_state.h"
#include "core/stages/deferred_spawns.h"
#include "core/startup/start_entity_ids.h"
#include "core/startup/startup_scratch.h"
#include "core/startup/startup_steps.h"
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

void start_entities(Engine& e, StartupScratch& scratch) {
    EntityWorldState& ent = e.entities;
    // 13. The GPU entity table places the player and the start spawns of the
    // world; until it exists there is no player slot and no spawn has a slot.
    std::vector<StartSpawn> start_spawns;
    for (size_t i : scratch.start_spawns) {
        const DeferredSpawn& d = e.world.spawns.deferred_spawns[i];
        start_spawns.push_back({d.file, d.x, d.y, d.overrides, -1});
    }
    ent.player_present = false;
    ent.slots = 0;

    // 14. World seed holder and the entity Lua host.
    ent.seed.world_seed = int32_t(e.options.world_seed);
    ent.lua = std::make_unique<LuaHost>(*e.wak, &ent.seed);
    ent.lua->game_folder = std::filesystem::path(e.wak_path).parent_path().string();

    // 15. The entity world.
    ent.world = make_entity_runtime(*e.wak, *ent.lua);
    EntityRuntime& world = *ent.world;

    // 16. The same entities in the entity world; ids are GPU slot + 1.
    int counter = 0;
    if (ent.player_present) {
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
        DeferredSpawn& queued = e.world.spawns.deferred_spawns[scratch.start_spawns[i]];
        queued.entity = id;
        queued.alive = id != 0;
    }
    std::printf("entity runtime: %d entities, %zu script errors at start\n", counter, world.script_errors.size());
    for (const std::string& err : world.script_errors) std::printf("  %s\n", err.substr(0, 200).c_str());
    world.clear_script_errors();
}

}  // namespace kr
