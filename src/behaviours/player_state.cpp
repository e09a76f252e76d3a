#include "behaviours/player_state.h"

#include "behaviours/player_inventory.h"
#include "spells/gun_runtime.h"

namespace kr {

// Defined here, where the gun runtime and the inventory are complete types.
PlayerState::PlayerState() = default;
PlayerState::~PlayerState() = default;

}  // namespace kr
