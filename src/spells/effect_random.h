#pragma once
// The small random functions the effect code shares.
#include <cstdint>
#include <random>
#include <string_view>

#include "entities/field_readers.h"
#include "spells/effect_generators.h"

namespace kr {

// The effect integer generator, with its own first state.
struct EffectIntRandom : EffectLcg {
    EffectIntRandom() : EffectLcg{194225} {}
};

// lo + a draw mod max(hi - lo + 1, 1); advances the state every call.
int effect_rand_int(EffectIntRandom& random, int lo, int hi);

// A uniform value between two number fields: a = name_min (fallback when
// missing or empty), b = name_max (a when missing or empty); random_unit x (b - a) + a.
double random_between_fields(const FieldMap& fields, std::string_view name_min, std::string_view name_max,
                             double fallback, std::mt19937& rng);

}  // namespace kr
