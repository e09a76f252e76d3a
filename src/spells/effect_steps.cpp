#include "spells/effect_steps.h"

namespace kr {

EffectSteps effect_steps() {
    EffectSteps s;
    return s;
}

}  // namespace kr
