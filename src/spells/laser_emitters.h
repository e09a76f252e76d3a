#pragma once
// The LaserEmitterComponent step of the effect pass: a straight beam from the
// twin's entity that stops at the first solid or liquid cell, cuts it when the
// laser is strong enough, hurts the creatures it crosses and leaves a trail of
// effect particles. A laser keeps no state between ticks.
#include "entities/field_readers.h"
#include "spells/effect_context.h"

namespace kr {

// The longest beam in cells; a longer laser.max_length is clamped to it.
inline constexpr int kLaserMaxLength = 4096;

// Whether the laser is on at the frame: without is_emitting always; with it, when its text is "1" or "true",
// otherwise while emit_until_frame (-1 when missing) is above the frame.
bool laser_is_on(const FieldMap& fields, int frame);

// Every LaserEmitterComponent of the entity (disabled ones included) that is on fires one beam.
void update_laser_emitters(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity);

}  // namespace kr
