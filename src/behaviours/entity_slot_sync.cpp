/*
 * Keeps entity records and GPU slots in agreement, in both directions. Positions and the player's
 * hit points are copied from the host's slot data into the world, while children that follow a
 * parent have their position pushed to the device. A change of sprites is handled by giving up the
 * slot and running the spawn hook again.
 */
#include "behaviours/entity_slot_sync.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "behaviours/entity_slot_uploads.h"
#include "behaviours/spawned_entity_slot.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr double kFollowTolerance = 0.01;

int last_slot(const GpuSlots& s) { return std::min<int>(int(s.live_slots), int(kEntitySlots)) - 1; }

// These kinds get their position from the GPU, so follow_parents_on_gpu must not overwrite it.
bool kind_moves_itself(int32_t kind) {
    return kind == int32_t(EntityKind::walker) || kind == int32_t(EntityKind::flyer) ||
           kind == int32_t(EntityKind::body);
}

}  // namespace

void take_gpu_positions(GpuSlots& s) {
    const int live = int(std::min<uint32_t>(s.live_slots, kEntitySlots));
    for (int slot = 0; slot < live; ++slot) {
        const EntityState& e = s.ents[size_t(slot)];
        if (e.st.x == int32_t(EntityKind::part)) continue;
        // Slot 0 without an entity of its own stands for the player.
        const int id = slot == 0 && s.slot_entities[0] == 0 ? s.world.player : s.slot_entities[size_t(slot)];
        if (EntityRecord* r = id != 0 ? s.world.find_entity(id) : nullptr) {
            r->x = e.a.x;
            r->y = e.a.y;
        }
    }
}

void take_gpu_player_hp(GpuSlots& s) {
    if (s.world.player == 0) return;
    const std::vector<int> models = s.world.get_components(s.world.player, "DamageModelComponent", "", true);
    if (models.empty()) return;
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(s.ctrl[kCtrlPlayerHp]));
    s.world.set_component_value(models.front(), "hp", LVal::string(text));
}

void follow_parents_on_gpu(GpuSlots& s) {
    for (int slot = 1; slot <= last_slot(s); ++slot) {
        const EntityRecord* e = s.world.find_entity(s.slot_entities[size_t(slot)]);
        // The gpu_slot comparison rejects a stale mapping, where the entity has since moved to
        // another slot.
        if (!e || !e->alive || e->gpu_slot != slot || e->parent == 0 || !e->follows_parent) continue;
        EntityState& record = s.ents[size_t(slot)];
        if (kind_moves_itself(record.st.x)) continue;
        // The record holds floats and the entity may not, so a tolerance avoids uploads for mere
        // rounding.
        if (std::abs(double(record.a.x) - e->x) < kFollowTolerance &&
            std::abs(double(record.a.y) - e->y) < kFollowTolerance)
            continue;
        record.a.x = float(e->x);
        record.a.y = float(e->y);
        upload_host_ent(s, slot, ent_offset::a, 2 * sizeof(float));
    }
}

void refresh_queued_sprites(GpuSlots& s, SpawnSetUpState& set_up, std::set<int>& queue) {
    // Entities queued while they are set up again wait for the next tick.
    const std::set<int> ids = std::exchange(queue, {});
    for (const int id : ids) {
        // Looked up anew for each id, since the spawn hook of an earlier one may have changed the
        // world.
        EntityRecord* e = s.world.find_entity(id);
        if (!e || !e->alive) continue;
        const int slot = e->gpu_slot;
        if (slot >= 1 && slot < int(kEntitySlots) && s.table.sprite_index_of(slot) >= 0) continue;
        drop_entity_gpu_slot(s, *e);
        if (!s.world.callbacks.on_entity_spawned) continue;
        // Raised only around the hook, so that ordinary spawns do not see it.
        set_up.suppress_preceding = true;
        s.world.callbacks.on_entity_spawned(id);
        set_up.suppress_preceding = false;
    }
}

}  // namespace kr
