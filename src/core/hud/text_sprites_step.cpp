// The entities' text sprites into the HUD record.
#include "core/hud/hud_steps.h"
#include "core/hud/world_texts.h"
#include "core/loop/entity_world_state.h"
#include "entities/entity_runtime.h"

namespace kr {

void text_sprites_step(HudContext& c) {
    if (c.entities.world) text_sprite_texts(*c.entities.world, c.view, c.hud);
}

}  // namespace kr
