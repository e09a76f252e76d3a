#pragma once
// The built steps 3 to 12 of the twins' effect pass, one slot per component type.
#include "spells/effect_context.h"

namespace kr {

EffectSteps effect_steps();

}  // namespace kr
