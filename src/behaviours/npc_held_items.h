#pragma once
// The items NPCs hold: per NPC entity the held item, its own wand runtime and
// where it aims. An entry is made the first time an NPC is looked at and goes
// when the NPC dies. NPCs with an ItemPickUpperComponent pick up loose items
// near them; a hunting NPC throws what it holds at its prey or casts it when
// it is a wand.
#include <functional>
#include <map>
#include <memory>

#include "spells/frame/player_cast.h"

namespace kr {

class EntityRuntime;
class GunRuntime;
struct CreatureAiContext;
struct CreatureTurn;

struct NpcItem {
    int item = 0;                     // the held item's entity; 0 none
    std::unique_ptr<GunRuntime> gun;  // the NPC's own wand runtime, made on first use; null until then
    bool aiming = false;
    float aim_x = 0, aim_y = 0;

    NpcItem();
    NpcItem(NpcItem&&) noexcept;
    NpcItem& operator=(NpcItem&&) noexcept;
    ~NpcItem();
};

using NpcHeldItems = std::map<int, NpcItem>;  // by NPC entity id

// Ticks a picked-up throwable is carried before it is thrown.
inline constexpr int kNpcThrowAfter = 60;
// How far a loose item may lie from an NPC on either axis to be looked at, in pixels.
inline constexpr float kNpcPickUpReach = 15;

// What the creature AI's NPC items reach beyond the step's context.
struct NpcItemServices {
    NpcHeldItems& items;
    // The item back into the world: (item, x, y, vx, vy). Empty: nothing is thrown.
    std::function<void(int item, double x, double y, double vx, double vy)> release = {};
    // A wand runtime of the NPC's own, seeded with the world seed + its id. Empty: NPCs never cast.
    std::function<std::unique_ptr<GunRuntime>(int npc)> make_gun = {};
    SpawnShot spawn_shot = {};  // empty: a cast's shot is dropped
};

// The entries of NPCs no longer alive go, with their wand runtimes.
void forget_dead_npcs(NpcHeldItems& items, EntityRuntime& world);
// Every NPC with an ItemPickUpperComponent and a live slot that holds nothing tries the loose items near it.
void pick_up_npc_items(CreatureAiContext& c, NpcItemServices& npc);
// The item stage of a hunting NPC holding a live item: it stands and aims at its prey, then throws the item
// 60 ticks after the pick-up or casts it as a wand; the turn is then the NPC's (npc_handled). An item marked
// simulate_throw_as_item is only carried.
void use_npc_item(CreatureAiContext& c, CreatureTurn& t, NpcItemServices& npc);

}  // namespace kr
