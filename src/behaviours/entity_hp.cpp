/*
 * Reads and writes an entity's hit points, choosing the storage by whether the entity is the
 * player. The two directions differ for the player: reads come from the control block, while
 * writes go to the DamageModelComponent and leave the control block as it is. Other entities use
 * one GPU record for both.
 */
#include "behaviours/entity_hp.h"

#include <cstdio>
#include <vector>

#include "entities/entity_runtime.h"

namespace kr {

namespace {

// The slot of the entity when it lies in 1 .. slot count - 1, else -1.
int creature_slot(const GpuSlots& s, const EntityRecord& e) {
    return e.gpu_slot > 0 && uint32_t(e.gpu_slot) < s.live_slots && is_ent_slot(e.gpu_slot) ? e.gpu_slot : -1;
}

}  // namespace

EntityHp entity_hp(GpuSlots& s, const PlayerLife& life, int entity) {
    const EntityRecord* e = s.world.find_entity(entity);
    if (!e) return {};
    if (entity == s.world.player) return {true, s.ctrl[kCtrlPlayerHp], life.player_max_hp};
    const int slot = creature_slot(s, *e);
    if (slot < 0) return {};
    const EntityState& r = s.ents[size_t(slot)];
    // The record holds thousandths: 4000 means a maximum of 4.
    const float max = float(r.x.w / 1000.0);
    return {max > 0, r.hp.x, max};
}

void set_entity_hp(GpuSlots& s, int entity, float value) {
    const EntityRecord* e = s.world.find_entity(entity);
    if (!e) return;
    if (entity == s.world.player) {
        const std::vector<int> models = s.world.get_components(entity, "DamageModelComponent", "", true);
        if (models.empty()) return;
        char text[64];
        std::snprintf(text, sizeof text, "%f", double(value));
        s.world.find_component(models.front())->fields["hp"] = text;
        return;
    }
    const int slot = creature_slot(s, *e);
    if (slot < 0) return;
    s.ents[size_t(slot)].hp.x = value;
    // The mirror may be shorter than the slot table, hence its own bound.
    if (size_t(slot) < s.slot_hp.size()) s.slot_hp[size_t(slot)] = value;
    upload_host_ent(s, slot, ent_offset::hp + ent_offset::lx, 4);
}

}  // namespace kr
