// Start-up steps 11 and 13 to 16: the GPU entity table, the player and the
// start entities in it, then the same entities in the entity world with ids
// that follow their GPU slots, and the table's arrays for the GPU buffers;
// once the host callbacks are in, the start entities' spawn set-up.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/loop/engine_state.h"
#include "core/startup/core_switches.h"
#include "core/startup/material_lookup.h"
#include "core/startup/script_gui_binding.h"
#include "core/startup/shared_run_state.h"
#include "core/startup/start_entity_ids.h"
#include "core/startup/startup_scratch.h"
#include "core/startup/startup_steps.h"
#include "data/material_table.h"
#include "entities/entity_const_table.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/lua_api_families.h"
#include "lua/api_registry.h"
#include "lua/component_def.h"
#include "lua/genome_relations.h"
#include "lua/lua_host.h"
#include "lua/material_briefs.h"
#include "world/area_generator.h"
#include "world/deferred_spawns.h"
#include "sky/sky_light.h"
#include "ui/entity_sprite_hooks.h"
#include "world/world_api_tables.h"

namespace kr {

namespace {

const char kPlayerFile[] = "data/entities/player.xml";

// The creature projectile of creatures whose file names none.
const CreatureProjectile kDefaultCreatureProjectile{"", 9, 9, 0.35f, 70, 0, 0xff70d0ffu};

// One entity of the start spawn list, with the GPU slot it was given (-1: none).
struct StartSpawn {
    SpawnEntry entry;
    int gpu_slot = -1;
};

uint32_t material_colour_of(const MaterialDef& m) { return m.graphics_color != 0 ? m.graphics_color : m.wang_color; }

void print_entity_counts(const GpuEntityTable& t) {
    std::printf(
        "entities: %d spawned, %d drawn with a sprite, %d placeholders, %d without definition, %d sprite "
        "instances\n",
        t.spawn_requests, t.spawned_with_sprites, t.placeholders, t.missing_definitions, int(t.sprites.size()));
    if (!core_switches().ent_log) return;
    std::vector<std::pair<std::string, int>> counts(t.spawn_counts.begin(), t.spawn_counts.end());
    std::sort(counts.begin(), counts.end());
    for (size_t i = 0; i < counts.size() && i < 40; ++i)
        std::printf("  %5d  %s\n", counts[i].second, counts[i].first.c_str());
}

}  // namespace

void start_entity_table(Engine& e) {
    // 11. The table over the archive, with the material hooks, the herds and the sky light of the world.
    auto table = std::make_unique<GpuEntityTable>(e.wak.get());
    const MaterialTable& materials = *e.materials.table;
    table->material_index = [&materials](const std::string& name) { return material_index_or_none(materials, name); };
    table->material_colour = [&materials](const std::string& name) {
        const MaterialDef* m = materials.find(name);
        return m ? material_colour_of(*m) : 0u;
    };
    table->herd_id_from_name = [](const std::string& name) { return herd_id_from_name(name); };
    table->sky_light_at = [&world = e.world](double x, double y) {
        return world.area_gen ? sky_light_at(world.area_gen->biome_map(), x, y) : 0.0f;
    };
    e.entities.table = std::move(table);
}

void start_entities(Engine& e, StartupScratch& scratch) {
    EntityWorldState& ent = e.entities;
    GpuEntityTable& table = *ent.table;
    // 13. The player, then the start spawns of the world, each remembering its slot.
    table.spawn_from_xml({kPlayerFile, e.options.spawn_x, e.options.spawn_y, {}}, true, false);
    std::vector<StartSpawn> start_spawns;
    for (size_t i : scratch.start_spawns) {
        const DeferredSpawn& d = e.world.spawns.deferred_spawns[i];
        StartSpawn& s = start_spawns.emplace_back();
        s.entry = {d.file, d.x, d.y, d.overrides};
        s.gpu_slot = table.spawn_from_xml(s.entry, false, false);
        if (core_switches().portals && d.file.find("teleport") != std::string::npos)
            std::printf("portal %s at (%.0f, %.0f)\n", d.file.c_str(), d.x, d.y);
    }
    scratch.creature_projectile = table.add_creature_projectile(kDefaultCreatureProjectile);
    ent.player_present = !table.ents.empty() && table.ents[0].st.x == int32_t(EntityKind::player);
    ent.slots = uint32_t(table.ents.size());

    // 14. World seed holder and the entity Lua host, whose run flags and globals every host
    // shares from here on, with the script GUI's and the Biome functions.
    ent.seed.world_seed = int32_t(e.options.world_seed);
    ent.lua = std::make_unique<LuaHost>(*e.wak, &ent.seed);
    ent.lua->game_folder = std::filesystem::path(e.wak_path).parent_path().string();
    share_run_state(*ent.lua);
    bind_entity_families(*ent.lua, LuaHostKind::EntityRuntime);
    bind_script_gui(*ent.lua, LuaHostKind::EntityRuntime);
    bind_api(*ent.lua, LuaHostKind::EntityRuntime, ApiFamily::Biome, biome_api());

    // 15. The entity world, which reads the sizes of shape images through the host; the
    // host's material hooks.
    ent.world = make_entity_runtime(*e.wak, *ent.lua);
    EntityRuntime& world = *ent.world;
    install_material_hooks(*ent.lua, *e.materials.table);
    world.callbacks.image_size = [&sizes = ent.image_sizes, &wak = *e.wak](const std::string& file, int& w, int& h) {
        return png_image_size(sizes, wak, file, w, h);
    };

    // 16. The same entities in the entity world; ids are GPU slot + 1.
    int counter = 0;
    if (ent.player_present) {
        world.spawn_from_xml(kPlayerFile, e.options.spawn_x, e.options.spawn_y, 1, true, nullptr);
        world.set_player(1);
        if (EntityRecord* player = world.find_entity(1)) player->gpu_slot = 0;
        counter = 1;
    }
    std::vector<int> slots;
    for (const StartSpawn& s : start_spawns) slots.push_back(s.gpu_slot);
    const std::vector<StartEntityId> ids = assign_start_entity_ids(slots, counter);
    for (size_t i = 0; i < start_spawns.size(); ++i) {
        const SpawnEntry& s = start_spawns[i].entry;
        const int id = world.spawn_from_xml(s.file, s.x, s.y, ids[i].id, true, &s.overrides);
        if (EntityRecord* rec = world.find_entity(id)) rec->gpu_slot = ids[i].slot;
        refresh_item_sprite(world, table, ent.upload_body_image, id, false);
        DeferredSpawn& queued = e.world.spawns.deferred_spawns[scratch.start_spawns[i]];
        queued.entity = id;
        queued.alive = id != 0;
    }
    std::printf("entity runtime: %d entities, %zu script errors at start\n", counter, world.script_errors.size());
    for (const std::string& err : world.script_errors) std::printf("  %s\n", err.substr(0, 200).c_str());
    world.clear_script_errors();
    print_entity_counts(table);

    // 16.5. The table's arrays for the GPU buffers, kept until the uploads.
    for (const SpriteInstance& s : table.sprites) pack_body_image(s, scratch.ent_instances);
    if (scratch.ent_instances.empty()) scratch.ent_instances.assign(kBodyImageWords, 0);
    ent.uploads.packed_instances = table.sprites.size();
    ent.uploads.copied_atlas_words = table.atlas.size();
    scratch.ent_aux = pack_creature_projectiles(table.creature_projectiles);
    scratch.ent_const = build_entity_const_table(*e.materials.table);
}

void set_up_start_entities(Engine& e, const StartupScratch& scratch) {
    EntityWorldState& ent = e.entities;
    if (!ent.world || !ent.world->callbacks.on_entity_spawned) return;
    EntityRuntime& world = *ent.world;
    const auto set_up = [&world](int id) {
        if (world.is_alive(id)) world.callbacks.on_entity_spawned(id);
    };
    // The set-up of every spawn, as a spawn notifies it: the entity's own children first. Their sounds wait for
    // the audio host.
    const bool suppress = std::exchange(ent.spawn_set_up.suppress_preceding, true);
    for (size_t i : scratch.start_spawns) {
        const int id = e.world.spawns.deferred_spawns[i].entity;
        if (!world.is_alive(id)) continue;
        for (int child : world.get_children(id))
            if (const EntityRecord* c = world.find_entity(child); c && c->spawned_as_child) set_up(child);
        set_up(id);
    }
    ent.spawn_set_up.suppress_preceding = suppress;
}

void start_slot_tables(EntityWorldState& ent) {
    for (std::vector<uint8_t>& marks : ent.kill_marks) marks.assign(kEntitySlots, 0);
    ent.slot_hp.assign(kEntitySlots, 0.0f);
    const GpuEntityTable& table = *ent.table;
    for (size_t slot = 0; slot < table.ents.size() && slot < kEntitySlots; ++slot)
        ent.slot_hp[slot] = table.ents[slot].hp.x;
    ent.slot_entities.assign(kEntitySlots, 0);
    if (!ent.world) return;
    for (uint32_t slot = 0; slot < ent.slots && slot < kEntitySlots; ++slot)
        if (ent.world->find_entity(int(slot) + 1)) ent.slot_entities[slot] = int(slot) + 1;
}

}  // namespace kr
