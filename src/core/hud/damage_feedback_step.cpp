// The HUD-texts rows of the damage feedback: the dummies' readouts, the damage
// numbers, the health and boss bars and the player's status icons.
#include <span>
#include <vector>

#include "behaviours/player_state.h"
#include "behaviours/status_effects.h"
#include "core/hud/hud_context.h"
#include "core/hud/hud_steps.h"
#include "core/hud/hud_view.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"
#include "core/loop/view_state.h"
#include "core/startup/core_switches.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/read_back_record.h"
#include "ui/damage_feedback.h"
#include "ui/hud_frame.h"

namespace kr {

// Wraps the entity world, last frame's read-backs, the slot list and the parked set into one slots
// record, which the rows below share with one view. Each later row needs more than the one before
// the damage numbers did: those are added in every case, the health bars need the entity world,
// and the status icons also a present player with an inventory. The dummies' readouts need just
// the present player.
void damage_feedback_step(HudContext& c) {
    EntityWorldState& ent = c.entities;
    EntityRuntime* world = ent.world.get();
    const FeedbackView view = feedback_view(c);
    const FeedbackSlots slots{world, read_back_records(c.reads), ent.slot_entities,
                              [&parking = ent.parking](int e) { return parking.parked_entities.count(e) > 0; }};
    if (ent.player_present) {
        std::vector<DummyReadout> dummies;
        for (const ArenaDummy& d : c.frame.arena.dummies)
            dummies.push_back({d.entity, d.x, d.y, d.damage, d.series_start, d.last_hit});
        add_dummy_readouts(c.hud, dummies, slots, view);
    }
    add_damage_numbers(c.hud, c.frame.damage_numbers, view, c.hud.paused, c.frame.clock.tick,
                       core_switches().damage_number_log);
    if (!world) return;
    add_health_bars(c.hud, slots, view);
    if (!ent.player_present || !c.player.inventory) return;
    // Slot 0 is the player's in the slot list as in the read-back record passed below. With an
    // empty list the player is entity 0.
    const int player = ent.slot_entities.empty() ? 0 : ent.slot_entities[0];
    add_status_icons(c.hud,
                     {*world, ent.statuses.get(), ent.lua.get(), c.state.images, player, read_back_record(c.reads, 0),
                      ent.polymorph.player.active},
                     view);
}

}  // namespace kr
