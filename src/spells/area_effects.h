#pragma once
// The GameAreaEffectComponent step of the effect pass: every creature within a
// square around the twin's entity is hit with the projectile's full damage,
// once per creature or once every frame_length ticks, and a hit-effect event
// goes into the engine core's extra-hit list for each hit.
#include <unordered_map>

#include "spells/effect_context.h"

namespace kr {

// The hits of one GameAreaEffectComponent: the entity that carries it and, per victim entity, the frame of
// that victim's last hit.
struct AreaHitMarks {
    int entity = 0;
    std::unordered_map<int, int> last_hit;
};

// Process-wide, by component id; an entry is made on the component's first tick.
std::unordered_map<int, AreaHitMarks>& area_hit_marks();

// Drops the marks of every component that the entity carried; the twin list calls it for a finished twin.
void forget_area_hit_marks(int entity);

// Every GameAreaEffectComponent of the entity (disabled ones included), while the twin still owns its slot.
void update_game_area_effects(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity);

}  // namespace kr
