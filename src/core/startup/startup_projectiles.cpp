// Start-up steps 18, 21 to 23 for the GPU projectiles: the projectile system
// over the mapped buffers, the sprite cache with its material hooks, the
// material explosion kinds with the effect rows, and the kinds over the
// entity world's definitions, which then take the cast's shots.
#include <cstddef>
#include <span>

#include "core/loop/engine_state.h"
#include "core/startup/material_effect_tables.h"
#include "core/startup/material_lookup.h"
#include "core/startup/startup_scratch.h"
#include "core/startup/startup_steps.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "gpu/gpu_buffers.h"
#include "spells/fx_tables.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/spawn_records.h"
#include "spells/sprite_cache.h"

namespace kr {

void start_projectile_system(Engine& e) {
    const MaterialTable& materials = *e.materials.table;
    // GPU Lua comes on later, once its pipeline is built (attach_gpu_lua_hooks).
    auto system = std::make_unique<ProjectileSystem>(false);
    system->material_index = [&materials](const std::string& name) { return material_index_or_none(materials, name); };
    const MappedBuffers& m = e.mapped;
    system->bind_buffers({static_cast<std::byte*>(m.fxTablesPtr), kFxTablesBytes},
                         {static_cast<uint32_t*>(m.fxTexPtr), kFxPoolWords},
                         {static_cast<std::byte*>(m.fxHostPtr), kSpawnBufferBytes});
    e.projectiles.system = std::move(system);
}

// Made with or without an entity world: the material explosion kinds take their visuals from it.
void start_sprite_cache(Engine& e) {
    e.projectiles.sprites = std::make_unique<SpriteCache>(*e.wak);
    install_material_queries(*e.projectiles.sprites, *e.materials.table);
}

void start_material_explosions(Engine& e, StartupScratch& s) {
    ProjectileState& p = e.projectiles;
    build_material_effect_tables(*e.materials.table, *p.sprites, *p.system, p.material_explosions, s.mat_tables);
}

void start_projectile_kinds(Engine& e) {
    EntityWorldState& ent = e.entities;
    ProjectileState& p = e.projectiles;
    if (!ent.world) return;
    p.kinds = std::make_unique<ProjectileKinds>(*e.wak, ent.world->defs);
    p.kinds->sprite_cache = p.sprites.get();
    e.player.spawn_shot = [&p](const Shot& shot, float x, float y, float dx, float dy, int frame, int shooter, int herd) {
        return p.system->spawn_shot(*p.kinds, shot, x, y, dx, dy, frame, shooter, herd);
    };
}

}  // namespace kr
