#pragma once
// Whether the player may take an item now: shop prices paid from the wallet,
// a wand held back for the player's slot choice, and the room the inventory
// has; with the lists of items an entity holds and an NPC's drop of its item.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "behaviours/npc_held_items.h"
#include "behaviours/pick_up_state.h"
#include "behaviours/released_item.h"
#include "entities/entity_position.h"

namespace kr {

class EntityRuntime;
class PlayerInventory;
struct PlayerControlState;
struct PlayerState;

struct ItemRules {
    EntityRuntime& world;
    PlayerState& player;                // the inventory (may be absent) and the selected slots
    PickUpState& pick_up;
    const PlayerControlState& control;  // its inventory-open flag
    NpcHeldItems& npc_items;
    std::mt19937& rng;                  // the engine's shared generator
    const ReleaseItem& release_item_to_world;
    std::function<WorldPoint()> player_position = {};
    // Plays a sound event at a world point with a volume. Empty: silence.
    std::function<void(const std::string& event, double x, double y, double volume)> play_event = {};
};

// The body of the world's pay_for_item: true when the item may be picked up now.
bool allow_item_pickup(ItemRules& r, int item);
// True when the player's inventory takes the item, making room for a wand or
// a flask in the hand by dropping what the selected slot holds.
bool inventory_pick_rules(ItemRules& r, int item);
// The item's name for messages; "item" when it has none.
std::string item_pickup_name(EntityRuntime& world, int item);
// The body of inventory_items: the player's filled slots (with an inventory),
// else the entity's children that are items.
std::vector<int> inventory_items_of(EntityRuntime& world, const PlayerInventory* inventory, int entity);
// The creature lets go of its held item: thrown up and away from (x, y - 15),
// pickable 100 ticks later.
void npc_drop_held_item(ItemRules& r, int creature, float x, float y);

}  // namespace kr
