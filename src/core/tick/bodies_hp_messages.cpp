// The last of the tick's damage work: burning bodies (the burnt-pixel reports
// taken), the bodies of dead owners, the player's hp as scripts set it, the runtime's messages onto the
// screen and, in automated runs, the scripts' errors.
#include <cstdio>
#include <string>

#include "behaviours/body_owners.h"
#include "behaviours/player_hp_sync.h"
#include "bodies/body_fire_tests.h"
#include "bodies/host_physics_switches.h"
#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "physics/rigid_body_record.h"
#include "physics/rigid_body_table.h"
#include "ui/screen_messages.h"

namespace kr {

namespace {

// Closes the tick's damage work in a fixed order: fire on bodies, bodies without a living owner,
// the player's hp, then messages and script errors. Burning and the clearing of its reports come
// before the test for an entity world, and the rest is skipped without one. Script errors are
// printed and cleared in automated runs; in other runs this pass leaves them in the world's list.
constexpr size_t kErrorPrintBytes = 300;

// KR_IGNITE and KR_FIREAT, in automated runs.
void body_fire_tests(TickContext& t, PhysicsState& physics) {
    const HostPhysicsSwitches& sw = host_physics_switches();
    const bool automated = t.options.automated();
    // Without a material named "fire" the index passed on is -1.
    const MaterialDef* fire = t.materials ? t.materials->find("fire") : nullptr;
    const GpuSlots& slots = *t.entities.gpu_slots;
    run_body_fire_tests({.bodies = *physics.table,
                         .ents = slots.ents,
                         .live_slots = slots.live_slots,
                         .frame = t.frame.clock.tick,
                         .ignite = automated && sw.ignite,
                         .fire_at = automated && sw.fire_at,
                         .fire = fire ? fire->index : -1,
                         .cell_edits = &t.frame.cell_edits,
                         .write_pixel_state = physics.write_body_pixel_state});
}

}  // namespace

void bodies_hp_messages_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    const bool world = ent.world && ent.gpu_slots;
    // Has to run before the reports are cleared, or the burnt pixels of this tick would be lost to
    // it.
    if (world && t.physics && t.physics->update_burning_bodies) t.physics->update_burning_bodies();
    // Done even without an entity world, so old reports do not stay behind.
    if (t.ctrl) clear_burnt_pixel_reports(t.ctrl);
    if (!world) return;
    if (t.physics && t.physics->table) {
        body_fire_tests(t, *t.physics);
        free_bodies_of_dead_owners(*t.physics->table, *ent.gpu_slots);
    }
    sync_player_hp_from_scripts(*ent.gpu_slots, ent.life, ent.damage_events, entity_switches().script_log);
    // A message whose title and description give no text is dropped instead of posting an empty
    // line.
    for (const OnScreenMessage& m : ent.world->take_messages())
        if (std::string text = screen_message_text(m.title, m.description); !text.empty()) post_screen_message(t.frame.screen_messages, text);
    // Runs after the posting, so a message posted in this tick is aged once already.
    age_screen_messages(t.frame.screen_messages);
    if (!t.options.automated()) return;
    for (const std::string& error : ent.world->script_errors)
        std::printf("script error: %s\n", error.substr(0, kErrorPrintBytes).c_str());
    // Without this the same errors would be printed again in the next tick.
    ent.world->clear_script_errors();
}

}  // namespace kr
