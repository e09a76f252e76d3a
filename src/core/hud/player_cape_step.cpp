// The HUD-texts row of the player's cape: stepped against the window's cells
// and drawn into the HandPool after the NPC hands.
#include "core/hud/hud_context.h"
#include "core/hud/hud_steps.h"
#include "core/hud/hud_view.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"
#include "core/loop/view_state.h"
#include "core/startup/core_switches.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/read_back_record.h"
#include "gpu/cell_blocks.h"
#include "ui/player_cape.h"

namespace kr {

// Collects the frame's inputs into a CapeFrame for update_player_cape, while the cape itself lives
// in c.state between frames. Without a world or a mapped pool the cape isn't stepped.
void player_cape_step(HudContext& c) {
    EntityWorldState& ent = c.entities;
    EntityRuntime* world = ent.world.get();
    const std::span<uint32_t> pool = hand_pool_words(c);
    if (!world || pool.empty()) return;
    // An absent or polymorphed player gives 0, and the step goes on with an empty file name
    // instead of returning, so update_player_cape still runs.
    const int player = ent.player_present && !ent.polymorph.player.active && !ent.slot_entities.empty()
                           ? ent.slot_entities[0]
                           : 0;
    const CellTestView cells = cell_test_view(c.reads, c.view.view_x, c.view.view_y, c.material_records);
    CapeFrame f;
    f.wak = c.wak;
    f.defs = ent.table ? &ent.table->defs : nullptr;
    f.world = world;
    f.hotspots = ent.hotspots.get();
    f.at = {c.reads, c.frame.clock.tick};
    f.player = player;
    f.player_file = player ? world->get_filename(player) : std::string();
    // Depends on presence alone, so it is looked up during a polymorph too, when f.player is 0.
    f.record = ent.player_present ? read_back_record(c.reads, 0) : nullptr;
    // Refers to the local cells, so the callback must not be kept past this call.
    f.blocks = [&cells](int x, int y) { return cell_blocks_cape(cells, x, y); };
    f.rng = &ent.rng;
    f.pool = pool;
    f.log = core_switches().arm_log;
    f.frame = c.frame.clock.tick;
    update_player_cape(c.state.cape, f);
}

}  // namespace kr
