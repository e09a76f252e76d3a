/*
 * Gives the GPU slots a lookup from a projectile file to its shot row, then resolves the ranged
 * attacks of the records already in the table and uploads only the lanes concerned.
 */
#include "core/glue/ranged_shot_hooks.h"

#include "behaviours/gpu_mirror.h"
#include "core/loop/entity_world_state.h"
#include "entities/entity_state.h"
#include "spells/frame/ranged_shots.h"

namespace kr {

void attach_ranged_shot_hooks(EntityWorldState& ent, ProjectileState& projectiles) {
    if (!ent.gpu_slots) return;
    GpuSlots& s = *ent.gpu_slots;
    s.new_ranged_shot = [&projectiles](const std::string& file) { return ranged_shot_of(projectiles, file); };
    // Starts at 1 because slot 0 is the player's.
    for (uint32_t slot = 1; slot < ent.slots && slot < kEntitySlots; ++slot) {
        EntityState& record = s.ents[slot];
        if (record.rg.x < 0) continue;
        resolve_ranged_attack(s, ent.ranged_shots, record);
        upload_host_ent(s, int(slot), ent_offset::rg + ent_offset::lx, 4);
        upload_host_ent(s, int(slot), ent_offset::ex2, 8);
    }
}

}  // namespace kr
