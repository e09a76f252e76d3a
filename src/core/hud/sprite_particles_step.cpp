// The entities' sprite particles of the frame: flown, emitted when a step ran,
// and their records written into fxState through the frame's uploads.
#include "behaviours/item_component_active.h"
#include "core/hud/hud_steps.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"
#include "core/loop/view_state.h"
#include "entities/entity_runtime.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "spells/frame/projectile_state.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"
#include "spells/sprite_cache.h"

namespace kr {

// Flies the particles first, then emits, then uploads, so that new particles appear in the frame
// that emits them.
void sprite_particles_step(HudContext& c) {
    SpriteParticleState& s = c.state.sprite_particles;
    const int frame = c.frame.clock.tick;
    // Runs even without a world or projectile state, so particles already in flight still age and
    // disappear.
    const int steps = advance_sprite_particles(s, frame);
    ProjectileState* p = c.projectiles;
    // A frame whose tick has not moved on gets 0 steps and emits nothing.
    if (c.entities.world && steps > 0 && p && p->sprites && p->system) {
        SpriteCache& sprites = *p->sprites;
        ProjectileTypes& types = p->system->types();
        SpriteParticleEmission e{*c.entities.world, frame, c.view.view_x, c.view.view_y,
                                 held_item(c.player), {}};
        e.make_sprite = [&sprites, &types](const std::string& file, bool centred) {
            return make_sprite_particle_sprite(sprites, types, file, centred);
        };
        emit_sprite_particles(s, e);
    }
    GpuWriteContext& upload = c.frame.uploads.context;
    // Leaving before the write keeps last_records as it was, so the next upload still knows how
    // many old records to clear.
    if (!upload.g) return;
    write_sprite_particle_records(s, [&upload](uint64_t offset, const void* bytes, uint64_t length) {
        gpu_write(upload, upload.g->fxState, offset, bytes, length);
    });
}

}  // namespace kr
