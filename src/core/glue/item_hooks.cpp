/*
 * Installs the routine that puts items back into the world, then builds the item rules around it,
 * and lastly points the pick-up and inventory hooks at the result. The world must exist and the
 * GPU slots must already be made, because their pointer is captured here.
 */
#include "core/glue/item_hooks.h"

#include "audio/audio_client.h"
#include "behaviours/item_pick_up_rules.h"
#include "behaviours/player_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"

namespace kr {

void attach_item_hooks(EntityWorldState& ent, PlayerState& player, FrameState& frame, AudioClient& audio) {
    EntityRuntime& world = *ent.world;
    // Set before the rules are built, as they are initialised from it.
    ent.release_item_to_world = [targets = ReleaseTargets{world, ent.gpu_slots.get(), player, ent.pick_up.logged_items,
                                                          frame.control.spinning}](int item, double x, double y,
                                                                                   double vx, double vy) {
        release_item_to_world(targets, item, x, y, vx, vy);
    };
    ent.item_rules = std::make_unique<ItemRules>(ItemRules{
        .world = world,
        .player = player,
        .pick_up = ent.pick_up,
        .control = frame.control,
        .npc_items = ent.npc_held_items,
        .rng = ent.rng,
        .release_item_to_world = ent.release_item_to_world,
        // The player's record in the host copy once it has a slot, else its transform.
        .player_position =
            [&world, slots = ent.gpu_slots.get()] {
                ReadBacks host;
                // Without slots the view stays empty, and the position has to come from the
                // transform.
                if (slots) {
                    host.entities = reinterpret_cast<const uint8_t*>(slots->ents.data());
                    host.entity_slots = slots->live_slots;
                }
                return entity_world_position(world, host, world.player);
            },
        .play_event =
            [&audio](const std::string& event, double x, double y, double volume) {
                audio.play_event(event, float(x), float(y), float(volume));
            },
    });
    // Refers to the object owned by ent.item_rules, so replacing that object would leave this
    // callback dangling.
    world.callbacks.pay_for_item = [&rules = *ent.item_rules](int item) { return allow_item_pickup(rules, item); };
    // The inventory pointer is read at each call, so an inventory created after attaching is
    // found.
    world.hooks.inventory_items = [&world, &player](int entity) {
        return inventory_items_of(world, player.inventory.get(), entity);
    };
}

}  // namespace kr
