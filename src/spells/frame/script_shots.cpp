// The shots that creatures and scripts asked for this tick become GPU
// projectiles: each request's projectile kind (the live entity's own when one
// is given) gets its single-projectile row and a spawn request.
#include <cstdio>
#include <utility>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/gpu_slots.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"
#include "spells/frame/single_shot_rows.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/twin_retype.h"

namespace kr {

namespace {

constexpr double kTicksPerSecond = 60;

// The shooter's GPU entity slot: 0 for the player, else the first slot from 1 that holds it; -1 for none.
int shooter_slot(const EntityRuntime& world, uint32_t slots, const std::vector<int>& slot_entities, int shooter) {
    if (shooter != 0 && shooter == world.player) return 0;
    for (uint32_t k = 1; k < slots && k < slot_entities.size(); ++k)
        if (slot_entities[k] == shooter) return int(k);
    return -1;
}

// The herd id the spawn carries: the slot's herd word less one; -1 (no herd) without a slot.
int shooter_herd(const GpuSlots* gpu_slots, int slot) {
    if (slot < 0 || !gpu_slots) return -1;
    return gpu_slots->ents[size_t(slot)].ex8.y - 1;
}

// The kind key of a request: the live projectile entity's template key when there is one, else its file.
std::string kind_key(ProjectileState& p, EntityRuntime& world, const PendingShot& shot) {
    if (shot.entity == 0) return shot.file;
    const EntityDef def = live_entity_template(world, shot.entity, shot.file);
    std::string key = projectile_template_key(def);
    p.kinds->compile(key, def, "");
    return key;
}

}  // namespace

void serve_script_shots(ProjectileState& p, EntityRuntime& world, uint32_t slots, const std::vector<int>& slot_entities,
                        const GpuSlots* gpu_slots, int frame) {
    const bool log = entity_switches().script_log;
    const std::vector<PendingShot> shots = std::exchange(p.queues.creature_shot_queue, {});
    for (const PendingShot& shot : shots) {
        if (shot.entity != 0 && !world.is_alive(shot.entity)) continue;
        const std::string key = kind_key(p, world, shot);
        const int row = single_shot_row(p, key);
        if (row < 0) {
            if (shot.entity != 0) world.kill_entity(shot.entity);
            continue;
        }
        const int slot = shooter_slot(world, slots, slot_entities, shot.shooter);
        const int herd = shooter_herd(gpu_slots, slot);
        if (log)
            std::printf("frame %d: script shot %s by entity %d (slot %d) node %d herd %d%c", frame, shot.file.c_str(),
                        shot.shooter, slot, row, herd, '\n');
        const float vx = float((shot.target_x - shot.x) / kTicksPerSecond);
        const float vy = float((shot.target_y - shot.y) / kTicksPerSecond);
        const int team = slot == 0 ? 1 : 2;
        if (!p.system->queue_owned_spawn(frame, float(shot.x), float(shot.y), vx, vy, row, team, slot + 1, herd,
                                         !shot.send_message, shot.entity) &&
            shot.entity != 0)
            world.kill_entity(shot.entity);
    }
}

}  // namespace kr
