#pragma once
// One enabled game effect as the engine core sees it each tick.
#include <string>

namespace kr {

struct ActiveGameEffect {
    int entity = 0;     // the effect's target: the carrier's parent when it has one, else the carrier
    int component = 0;  // the GameEffectComponent
    std::string effect;
    bool disable_movement = false;  // only the text "1" disables
    int caster_herd_id = 0;
};

}  // namespace kr
