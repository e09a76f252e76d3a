#pragma once
// The player's side of the run beside the entity world: the gun.lua host and
// what the player carries, the selected slots, and how a cast shot goes up.
#include <functional>
#include <memory>

#include "spells/frame/player_cast.h"

namespace kr {

class GunRuntime;
class PlayerInventory;
struct Shot;

struct PlayerState {
    std::unique_ptr<GunRuntime> gun;             // the player's gun.lua host; with the entity world
    std::unique_ptr<PlayerInventory> inventory;  // what the player carries; with the starting inventory
    int selected_wand_slot = 0;                  // 0 to 3
    int selected_item_slot = -1;                 // -1: no item in the hand
    SpawnShot spawn_shot;                        // empty until the GPU projectiles take shots: the shot is dropped
    // The cast shot shown to the projectile scripts before it goes up. Empty: it goes up as cast.
    std::function<void(Shot& shot, float x, float y, float dx, float dy)> run_shot_scripts = {};

    PlayerState();
    PlayerState(const PlayerState&) = delete;
    PlayerState& operator=(const PlayerState&) = delete;
    ~PlayerState();
};

}  // namespace kr
