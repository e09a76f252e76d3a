// The tick's cast: the fire button of the frame's control fires the wand in
// the player's hand.
#include <span>

#include "audio/sounds/audio_state.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "spells/gun_runtime.h"

namespace kr {

// Turns the frame's control into one cast attempt: CastInputs takes plain values for this tick,
// CastWorld the states the cast works on, and run_player_cast gets both with the cast state kept
// in the frame. It needs the world, the gun, the inventory, the GPU slots and the material
// records, and otherwise the tick has no cast.
void player_cast_pass(TickContext& tick) {
    EntityWorldState& ent = tick.entities;
    const PlayerState& player = tick.player;
    if (!ent.world || !player.gun || !player.inventory || !ent.gpu_slots || !tick.material_records) return;
    const PlayerControlState& control = tick.frame.control;
    CastInputs in;
    in.fire = control.fire;
    in.control = control.active;
    // The aim is passed as it is, with the view position beside it; unlike polymorph_attack_pass,
    // nothing is added up here.
    in.aim_x = control.aim_x;
    in.aim_y = control.aim_y;
    in.frame = tick.frame.clock.tick;
    in.view_x = tick.view.view_x;
    in.view_y = tick.view.view_y;
    in.automated = tick.options.automated();
    in.castprobe = tick.options.castprobe;
    in.in_workshop = tick.frame.inventory.screen.in_workshop;
    in.selected_wand_slot = player.selected_wand_slot;
    in.selected_item_slot = player.selected_item_slot;
    // The span has a fixed extent, so tick.ctrl must point at kCtrlWords floats or more. The wand
    // slots and the gun belong to the player, and the entity record is that of slot 0.
    CastWorld world{std::span<const float, kCtrlWords>(tick.ctrl, kCtrlWords),
                    ent.gpu_slots->ents[0],
                    tick.frame.uploads.context,
                    cell_test_view(tick.reads, tick.view.view_x, tick.view.view_y, *tick.material_records),
                    *ent.world,
                    *player.gun,
                    player.inventory->wand_slots,
                    ent.table->defs,
                    {}};
    // Audio is filled in only once the client is ready; otherwise it keeps the empty value from
    // the braces above. The callback refers to the client, so it must not outlive the audio state.
    if (tick.audio && tick.audio->client.is_ready())
        world.services.audio = {true, [&client = tick.audio->client](std::string_view event, float x, float y,
                                                                     float volume) {
                                    client.play_event(event, x, y, volume);
                                }};
    world.services.spawn_shot = player.spawn_shot;
    world.services.run_shot_scripts = player.run_shot_scripts;
    run_player_cast(tick.frame.cast, in, world);
}

}  // namespace kr
