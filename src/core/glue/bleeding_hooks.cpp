/*
 * Makes the one target that bleeding works on and sends the slots' damage callback to it. The
 * entity world owns the target on the heap, and the callback refers to it there, so the target
 * must live as long as the callback is set.
 */
#include "core/glue/bleeding_hooks.h"

#include <memory>

#include "behaviours/bleeding.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/view_state.h"
#include "entities/gpu_slots.h"
#include "gpu/gpu_buffers.h"

namespace kr {

void attach_bleeding_hooks(EntityWorldState& entities, const MaterialTable& materials, const MappedBuffers& mapped,
                           const ViewState& view) {
    if (!entities.gpu_slots) return;
    entities.bleeding = std::make_unique<BleedTarget>(BleedTarget{
        .slots = *entities.gpu_slots,
        .materials = materials,
        .gore = entities.gore,
        .rng = entities.rng,
        .particles = [&mapped] { return static_cast<ParticleRequests*>(mapped.partReqPtr); },
        .window =
            [&view](int32_t& x, int32_t& y) {
                x = view.view_x;
                y = view.view_y;
            },
    });
    entities.gpu_slots->bleed_on_damage = [&t = *entities.bleeding](int slot, float damage, float x, float y,
                                                                    float dir_x, float dir_y, int bleed,
                                                                    float count_scale, float speed_scale) {
        bleed_on_damage(t, slot, damage, x, y, dir_x, dir_y, bleed, count_scale, speed_scale);
    };
}

}  // namespace kr
