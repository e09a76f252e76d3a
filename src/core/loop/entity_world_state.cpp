#include "core/loop/entity_world_state.h"

#include "behaviours/item_pick_up_rules.h"
#include "behaviours/status_effects.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "lua/lua_host.h"
#include "ui/sprite_animations.h"
#include "ui/sprite_hotspots.h"

namespace kr {

// Defined here, where the Lua host and the entity world are complete types.
EntityWorldState::EntityWorldState() = default;
EntityWorldState::~EntityWorldState() = default;

}  // namespace kr
