/*
 * Prepares what the creatures share in a tick, then runs each slot's pass. The danger bytes are
 * rebuilt first because the view handed to the grid's cell test points at them. Markers, item
 * pick-ups and the player's projectile positions follow, so every creature of the tick starts from
 * the same prepared data.
 */
#include "behaviours/creature_ai_step.h"

#include <algorithm>
#include <cstring>
#include <numbers>

#include "behaviours/ai_readers.h"
#include "behaviours/creature_state.h"
#include "behaviours/npc_held_items.h"
#include "behaviours/path_grid.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "gpu/projectile_table.h"

namespace kr {

namespace {

void keep_grid(CreatureAiContext& c) {
    CreatureState& s = c.creatures;
    const bool moved = s.grid_view_x != c.view_x || s.grid_view_y != c.view_y;
    // Cell flags may be up to 14 ticks old while the view stands still; a moved view or an empty
    // grid forces a rebuild.
    if (c.tick - s.grid_tick >= kAiGridRebuildEvery || moved || c.grid.empty()) {
        const AiProbeView& v = c.view;
        c.grid.rebuild(c.view_x, c.view_y, kAiWindowWidth, kAiWindowHeight,
                       [&v](int x, int y) { return path_cell_flags(v, x, y); });
        c.grid.expire_timed_marks(c.tick);
        s.grid_tick = c.tick;
        s.grid_view_x = c.view_x;
        s.grid_view_y = c.view_y;
    }
    // Markers are cleared on each tick, even without a rebuild, because they are placed again from
    // current positions.
    c.grid.clear_markers();
}

void mark_grid_markers(CreatureAiContext& c) {
    GpuSlots& g = c.slots;
    EntityRuntime& world = g.world;
    const int limit = int(std::min<uint32_t>(g.live_slots, kEntitySlots));
    for (int entity : world.entities_with_component("PathFindingGridMarkerComponent")) {
        const FieldMap* f = first_component_fields(world, entity, "PathFindingGridMarkerComponent");
        const int slot = gpu_slot_of_entity(world, world.player, entity);
        if (!f || slot < 0 || slot >= limit) continue;
        const EntityState& e = g.ents[size_t(slot)];
        if (e.st.w & ent_flag::freed) continue;
        const float x = e.a.x + float(field_number_or(*f, "marker_offset_x", 0));
        const float y = e.a.y + float(field_number_or(*f, "marker_offset_y", 0));
        c.grid.set_marker(x, y, unsigned(e.ex8.y - 1), entity);
        if (slot == 0) {
            const float radius = float(field_number_or(*f, "player_marker_radius", 0));
            // The angle advances one degree per tick and restarts after 59: tick 75 gives 15
            // degrees.
            c.grid.mark_player_rays(x, y, radius, float(c.tick % 60) * std::numbers::pi_v<float> / 180.0f);
        }
    }
}

void drop_dead_states(CreatureAiContext& c) {
    EntityRuntime& world = c.slots.world;
    std::erase_if(c.creatures.ai_states, [&world](const auto& kv) { return !world.is_alive(kv.first); });
}

// The player's projectiles of last frame's copy: a live serial and the player as shooter.
void collect_player_projectiles(CreatureAiContext& c) {
    std::vector<AiPoint>& points = c.creatures.player_projectiles;
    // Cleared before the null test, so a tick without projectile data does not keep old positions.
    points.clear();
    if (!c.projectiles) return;
    // Copies a lane's raw bytes into the variable's own type, since serials are integers and the
    // other lanes read here are floats.
    const auto lane = [&c](uint32_t slot, uint32_t l, auto& out) {
        std::memcpy(&out, c.projectiles + fproj_read_offset(slot, l), sizeof out);
    };
    for (uint32_t i = 0; i < kProjectileSlots; ++i) {
        int32_t serial = 0;
        float shooter = 0;
        lane(i, fproj_lane::serial, serial);
        if (serial == 0) continue;
        lane(i, fproj_lane::shooter, shooter);
        if (shooter != 1.0f) continue;
        AiPoint p;
        lane(i, fproj_lane::pos_x, p.x);
        lane(i, fproj_lane::pos_y, p.y);
        points.push_back(p);
    }
}

}  // namespace

void run_creature_ai(CreatureAiContext& c) {
    // Cells read back for another origin would be looked up at the wrong place, so the whole tick
    // is skipped until they match the view.
    if (!c.view.cells || c.view.cells_x != c.view_x || c.view.cells_y != c.view_y) return;
    EntityRuntime& world = c.slots.world;
    if (c.npc_items) forget_dead_npcs(c.npc_items->items, world);
    rebuild_material_danger_bytes(c.danger, c.materials);
    c.view.danger = c.danger;
    keep_grid(c);
    mark_grid_markers(c);
    if (c.npc_items) pick_up_npc_items(c, *c.npc_items);
    drop_dead_states(c);
    c.player_present = world.player != 0 && world.is_alive(world.player) && !(c.slots.ents[0].st.w & ent_flag::freed);
    collect_player_projectiles(c);
    // The budget is renewed once per tick, not per creature.
    c.creatures.search_budget = {};
    // Slot 0 is the player and is left out. With 40 live slots the pass covers 1 to 39; the
    // table's last slot is not visited even when all are live. The limit is read once, so slots
    // added during the loop wait for the next tick.
    const int limit = int(std::min<uint32_t>(c.slots.live_slots, kEntitySlots - 1));
    for (int slot = 1; slot < limit; ++slot) run_creature_ai_slot(c, slot);
}

}  // namespace kr
