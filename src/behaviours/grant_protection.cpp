/*
 * Gives an entity the PROTECTION_ALL effect and writes its length as decimal text, so 60 frames is
 * stored as "60".
 */
#include "behaviours/grant_protection.h"

#include <string>

#include "lua/entity_world.h"

namespace kr {

void grant_protection_all(IEntityWorld& world, int entity, int frames) {
    const int effect = world.load_game_effect(entity, "PROTECTION_ALL", false, nullptr);
    if (effect > 0) world.set_component_value(effect, "frames", LVal::string(std::to_string(frames)));
}

}  // namespace kr
