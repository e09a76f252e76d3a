#pragma once
// What the tick keeps of the player's life between ticks: the max hit points
// last pushed to the GPU (slot 0's aux.x as thousandths) and the death
// countdown that a death or a game over starts and the HUD reads.
namespace kr {

struct PlayerLife {
    float player_max_hp = 4;  // the max hp slot 0 carries
    int death_countdown = 0;  // frames left of the death screen; drops by one a frame that is not held
};

}  // namespace kr
