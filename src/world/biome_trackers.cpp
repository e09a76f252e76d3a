// The biome trackers of entities: an entity whose root stands in a biome other
// than the one its tracker names hears of it through its "biome_entered" script.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "entities/entity_position.h"
#include "entities/entity_runtime.h"
#include "world/biome_map.h"
#include "world/biome_tick.h"

namespace kr {

namespace {

constexpr const char* kTracker = "BiomeTrackerComponent";

// The top of the entity's parents; a chain that loops stops after as many
// steps as there are entities.
int root_of(EntityRuntime& world, int entity) {
    for (size_t steps = 0; steps <= world.entities.size(); ++steps) {
        const int parent = world.get_parent(entity);
        if (parent == 0) break;
        entity = parent;
    }
    return entity;
}

void run_entered_script(EntityRuntime& world, int entity, const std::string& name, const std::string& old) {
    for (int lua : world.get_components(entity, "LuaComponent", "", false)) {
        const std::string file = world.component_text_or(lua, "script_biome_entered", "");
        if (file.empty()) continue;
        world.run_script(entity, lua, file, "biome_entered",
                         {LVal::string(std::string(name)), LVal::string(std::string(old))});
        return;
    }
}

}  // namespace

void run_biome_trackers(EntityRuntime& world, const ReadBacks& reads, const BiomeLookup& biome_at, int frame,
                        bool log) {
    for (int entity : world.entities_with_component(kTracker)) {
        for (int tracker : world.get_components(entity, kTracker, "", false)) {
            const int every =
                std::max(std::atoi(world.component_text_or(tracker, "limit_to_every_n_frame", "").c_str()), 1);
            if (frame % every != 0) continue;
            const WorldPoint at = entity_world_position(world, reads, root_of(world, entity));
            const std::string name = biome_name_text(biome_at(at.x, at.y));
            const std::string old = world.component_text_or(tracker, "current_biome_name", "");
            if (name.empty() || name == old) continue;
            world.set_component_value(tracker, "current_biome_name", LVal::string(std::string(name)));
            run_entered_script(world, entity, name, old);
            if (log)
                std::printf("frame %d: entity %d enters biome %s (from %s)%c", frame, entity, name.c_str(), old.c_str(),
                            '\n');
        }
    }
}

}  // namespace kr
