// The frame's debug marks, KR_BOXDUMP's list, the F3 labels and the scripts'
// GUI items into the HUD record.
#include <cstdio>

#include "core/hud/box_dump.h"
#include "core/hud/hud_steps.h"
#include "core/hud/world_texts.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"
#include "core/startup/core_switches.h"

namespace kr {

void world_texts_step(HudContext& c) {
    debug_mark_texts(c.frame.debug_marks, c.view, c.hud);
    if (c.frame.clock.tick_due && c.frame.clock.tick == core_switches().box_dump && c.reads.entities)
        std::fputs(entity_box_dump(c.reads, c.entities.slot_entities, c.entities.world.get()).c_str(), stdout);
    f3_labels(c.reads, c.entities.slot_entities, c.entities.world.get(), c.view, c.hud);
    if (c.entities.world) gui_draw_commands(c.state.collect_gui_draw_items, c.state.images, c.hud);
}

}  // namespace kr
