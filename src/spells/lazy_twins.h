#pragma once
// Twins made on demand: when a Lua tag or radius query would find GPU
// projectiles that have no twin, or when GPU Lua is switched off and the
// projectiles it ran need their twins back; and the GPU sprites of entities
// whose scripts added a SpriteComponent after they spawned.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace kr {

class EntityRuntime;
class GpuEntityTable;
class ProjectileSystem;
struct TwinServices;

// What make_lazy_twins keeps between calls; the engine core owns it for the run.
struct LazyTwinState {
    bool busy = false;
    std::vector<std::set<std::string>> type_tags;  // the tags of each registered type's entity file
    std::set<std::string> all_tags;
    std::vector<uint32_t> serial_by_slot;  // per call: the serial each slot's twin record was made for
    bool generated_world = false;          // the castprobe world or --world
    bool gpu_lua_on = false;
    bool gpu_programs_only = false;  // set around the call at GPU Lua shutdown
};

// Twins for the GPU projectiles a query for the tag around (x, y) would find; a negative radius means
// everywhere, an empty tag any projectile.
void make_lazy_twins(LazyTwinState& st, const TwinServices& s, const ProjectileSystem& system, const std::string& tag,
                     double x, double y, double radius);

// A SpriteComponent added at run time: its copy joins the entity's added components, and an entity
// whose GPU slot (1 to 4095) has no sprite instance in the table is queued for a GPU re-spawn.
void refresh_twin_sprite(EntityRuntime& world, const GpuEntityTable* table, std::set<int>& respawns, int entity,
                         int component);

}  // namespace kr
