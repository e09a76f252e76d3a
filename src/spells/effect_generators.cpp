/*
 * Holds the process's one generator set, built on the first call.
 */
#include "spells/effect_generators.h"

namespace kr {

EffectGenerators& effect_generators() {
    static EffectGenerators generators;
    return generators;
}

}  // namespace kr
