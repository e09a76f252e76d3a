#pragma once
// The context of update_area_damage over the GPU entity slots: their host
// copy, uploads, multipliers, host hit points and blood.
#include "spells/area_damage.h"

namespace kr {

struct EntitySoundContext;
struct GpuSlots;

// References into the slots, which outlive the context; the curse loops go
// through the entity sounds when given.
AreaDamageContext area_damage_context(GpuSlots& slots, const EntitySoundContext* sounds);

}  // namespace kr
