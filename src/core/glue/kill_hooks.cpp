/*
 * Wraps the runtime's kill callback in further steps. A kill first hands on the twin's death and
 * marks its projectile, then runs the sounds, the callback found at attach time and the death
 * explosions. The quiet entity goes from the projectile step straight to that earlier callback.
 */
#include "core/glue/kill_hooks.h"

#include <cstring>

#include "core/recording/last_read_backs.h"
#include "entities/entity_runtime.h"
#include "entities/runtime_callbacks.h"
#include "gpu/gpu_write.h"
#include "gpu/projectile_table.h"
#include "gpu/read_backs.h"
#include "spells/projectile_twin.h"

namespace kr {

namespace {

using KillLink = std::function<void(int entity)>;

// The first twin of the entity: its place handed on, and its projectile marked killed while the
// projectile slot still holds the twin's serial (a reused slot belongs to another projectile).
void kill_projectile_of_twin(EntityRuntime& world, const TwinKillTargets& t, const KillServices& services, int entity) {
    for (const ProjectileTwin& twin : t.twins.records) {
        if (twin.entity != entity) continue;
        if (services.twin_death)
            if (const EntityRecord* rec = world.find_entity(entity)) services.twin_death(twin, rec->x, rec->y);
        // The death effects above do not depend on the read-back; only the mark does, and it is
        // left out when there is no read-back or the slot lies outside the table.
        const uint8_t* slots = last_read_backs(t.mapped, t.sim, 0).projectiles_read();
        if (!slots || twin.slot < 0 || uint32_t(twin.slot) >= kProjectileSlots) return;
        FProj p;
        std::memcpy(&p, slots + fproj_read_offset(uint32_t(twin.slot), 0), sizeof p);
        if (uint32_t(p.d.w) != twin.serial) return;
        // Adds one bit to the flags as last read back and writes only that 4-byte lane, so the
        // projectile's other lanes on the GPU are untouched.
        const int32_t flags = p.d.z | fproj_flag::killed;
        gpu_write(t.upload, t.fx_state, fproj_state_offset(uint32_t(twin.slot), fproj_lane::flags), &flags, 4);
        return;
    }
}

}  // namespace

void chain_kill_hooks(EntityRuntime& world, const TwinKillTargets& targets, const KillServices& services,
                      RuntimeCallbacks& callbacks) {
    KillLink link = callbacks.on_entity_killed;
    // Keeps the callback as it was before the sounds and explosions are wrapped around it.
    KillLink quiet = link;
    if (services.destroyed_audio)
        link = [audio = services.destroyed_audio, slot = link](int entity) {
            audio(entity);
            if (slot) slot(entity);
        };
    if (services.death_explosions)
        link = [inner = link, explode = services.death_explosions](int entity) {
            if (inner) inner(entity);
            explode(entity);
        };
    callbacks.on_entity_killed = [&world, targets, services, inner = link, quiet](int entity) {
        kill_projectile_of_twin(world, targets, services, entity);
        // Read through the pointer at each kill, so a change of the quiet entity counts from the
        // next kill on.
        const KillLink& next = services.quiet_entity && *services.quiet_entity == entity ? quiet : inner;
        if (next) next(entity);
    };
}

}  // namespace kr
