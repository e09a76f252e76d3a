// The frame's debug marks, F3 labels and the scripts' GUI items into the HUD record.
#include "core/hud/hud_steps.h"
#include "core/hud/world_texts.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"

namespace kr {

void world_texts_step(HudContext& c) {
    debug_mark_texts(c.frame.debug_marks, c.view, c.hud);
    f3_labels(c.reads, c.entities.slot_entities, c.entities.world.get(), c.view, c.hud);
    if (c.entities.world) gui_draw_commands(c.state.collect_gui_draw_items, c.state.images, c.hud);
}

}  // namespace kr
