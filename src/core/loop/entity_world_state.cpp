#include "core/loop/entity_world_state.h"

#include "behaviours/player_inventory.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "lua/lua_host.h"
#include "spells/gun_runtime.h"

namespace kr {

// Defined here, where the Lua host, the entity world, the gun runtime and the
// inventory are complete types.
EntityWorldState::EntityWorldState() = default;
EntityWorldState::~EntityWorldState() = default;

}  // namespace kr
