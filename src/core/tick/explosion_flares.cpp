// Explosion flares: the tick's queued effect entities with an additive
// one-shot sprite become records of the flare ring.
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "spells/frame/projectile_state.h"
#include "core/tick/tick_passes.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"

namespace kr {

void explosion_flares_pass(TickContext& tick) {
    EntityWorldState& ent = tick.entities;
    std::vector<int>& queue = ent.spawn_set_up.flare_queue;
    if (!ent.world || !tick.projectiles) {
        queue.clear();
        return;
    }
    ExplosionFlareWorld w{*ent.world, tick.projectiles->sprites.get(), {}};
    if (GpuContext* g = tick.frame.uploads.context.g)
        w.write_fx_state = [&upload = tick.frame.uploads.context, g](uint64_t offset, const void* bytes,
                                                                     uint64_t length) {
            gpu_write(upload, g->fxState, offset, bytes, length);
        };
    write_explosion_flares(tick.projectiles->flares, w, queue);
}

}  // namespace kr
