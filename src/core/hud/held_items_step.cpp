// The HUD-texts row of held things: the slot rows and the held wand, the
// player's hand lanes with the picture in the HandPool, the arm and the NPCs'
// held pictures.
#include <span>

#include "behaviours/player_state.h"
#include "core/hud/hud_context.h"
#include "core/hud/hud_steps.h"
#include "core/hud/hud_view.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"
#include "core/loop/view_state.h"
#include "core/startup/core_switches.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "entities/read_back_record.h"
#include "ui/held_items.h"
#include "ui/hud_frame.h"
#include "ui/item_images.h"

namespace kr {

// Builds the frame's held things in order: the slot rows, the player's hand lanes, the arm and the
// NPCs' hands. One ItemImages serves the rows and both kinds of hands, and the hands and the arm
// share the words of one HandPool. The results that outlast the frame are kept in the HUD state's
// held record. Without an entity world or an inventory nothing is done.
void held_items_step(HudContext& c) {
    EntityWorldState& ent = c.entities;
    EntityRuntime* world = ent.world.get();
    const PlayerState& player = c.player;
    if (!world || !player.inventory) return;
    ItemImages items{c.state.item_images, c.state.images, *world, c.wak, c.materials, player.inventory.get(),
                     player.gun.get(), ent.lua.get()};
    const int tick = c.frame.clock.tick;
    fill_slot_rows(c.hud, {items, *player.inventory, player.gun.get(), player.selected_wand_slot,
                           player.selected_item_slot, tick});
    const std::span<uint32_t> pool = hand_pool_words(c);
    const bool polymorphed = ent.polymorph.player.active;
    // 0 stands for no player entity, whether the player is absent or the slot list is still empty.
    const int player_entity = ent.player_present && !ent.slot_entities.empty() ? ent.slot_entities[0] : 0;
    const EntityState* record = ent.player_present ? read_back_record(c.reads, 0) : nullptr;
    const ViewState& v = c.view;
    // hud_frame_step sets mouse_x to -1 until the mouse has moved. The aim point below is computed
    // even then, so this flag tells whether it means anything.
    const bool aim_known = c.hud.mouse_x >= 0;
    // The mouse is turned from window pixels into world units: with view_x 100, mouse_x 300,
    // crop_x 20 and scale 4 the aim is at 100 + 320 / 4 = 180.
    HandFrame hand{items,
                   *player.inventory,
                   player.gun.get(),
                   player.selected_wand_slot,
                   player.selected_item_slot,
                   player_entity != 0 && !polymorphed,
                   c.hud.paused,
                   record,
                   aim_known,
                   v.view_x + (c.hud.mouse_x + v.crop_x) / v.scale,
                   v.view_y + (c.hud.mouse_y + v.crop_y) / v.scale,
                   pool,
                   c.frame.cast.wand_recoil_kick};
    const HandLanes lanes = hand_lanes(c.state.held, hand);
    if (GpuSlots* slots = ent.gpu_slots.get(); slots && ent.player_present)
        send_hand_lanes(c.state.held, lanes, slots->ents,
                        [slots](int slot, size_t offset, size_t len) { upload_host_ent(*slots, slot, offset, len); });
    const CoreSwitches& sw = core_switches();
    // A polymorphed player is passed as entity 0, in step with the hand frame's flag above.
    update_arm(c.state.held, {c.wak, ent.hotspots.get(), world, {c.reads, tick}, polymorphed ? 0 : player_entity,
                              record, pool, sw.arm_log});
    // This switch drops the NPCs' hands alone; the player's hand and arm are already done.
    if (sw.no_npc_hands) return;
    update_npc_hands(c.state.held, {items, ent.npc_held_items, read_back_records(c.reads),
                                    [&parking = ent.parking](int e) { return parking.parked_entities.count(e) > 0; },
                                    pool, tick, sw.hand_log});
}

}  // namespace kr
