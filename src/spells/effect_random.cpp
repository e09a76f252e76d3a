/*
 * Draws effect integers from the caller's generator, and real values between two fields from the
 * caller's mt19937.
 */
#include "spells/effect_random.h"

#include "lua/random_unit.h"

namespace kr {

int effect_rand_int(EffectIntRandom& random, int lo, int hi) { return random.between(lo, hi); }

double random_between_fields(const FieldMap& fields, std::string_view name_min, std::string_view name_max,
                             double fallback, std::mt19937& rng) {
    const double a = field_number_or(fields, name_min, fallback);
    // Without a maximum, b equals a and the result is a, though rng still advances.
    const double b = field_number_or(fields, name_max, a);
    return random_unit(rng) * (b - a) + a;
}

}  // namespace kr
