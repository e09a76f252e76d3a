// The AreaDamageComponents of entities that are not projectile twins, once a
// tick, near the window; twins get theirs from their effect pass.
#include "audio/sounds/audio_state.h"
#include "core/loop/entity_world_state.h"
#include "spells/frame/projectile_state.h"
#include "core/loop/view_state.h"
#include "core/glue/area_damage_context.h"
#include "core/tick/tick_passes.h"

namespace kr {

namespace {
constexpr double kViewCentreX = 512, kViewCentreY = 288;
}  // namespace

void area_damage_pass(TickContext& tick) {
    EntityWorldState& ent = tick.entities;
    if (!ent.world || !ent.gpu_slots || !tick.projectiles || !tick.reads.cells_read) return;
    if (tick.reads.cells_x != tick.view.view_x || tick.reads.cells_y != tick.view.view_y) return;
    const EntitySoundContext* sounds = tick.audio && tick.audio->entity_sounds ? &*tick.audio->entity_sounds : nullptr;
    const AreaDamageContext ctx = area_damage_context(*ent.gpu_slots, sounds);
    update_area_damage_of_entities(ctx, tick.projectiles->twins, tick.view.view_x + kViewCentreX,
                                   tick.view.view_y + kViewCentreY);
}

}  // namespace kr
