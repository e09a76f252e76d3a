/*
 * Joins two 32-bit draws into one 53-bit integer and scales it, drawing in separate statements to
 * fix their order.
 */
#include "lua/random_unit.h"

namespace kr {

double random_unit_from_draws(uint32_t a, uint32_t b) {
    return double((uint64_t(b) << 21) | (uint64_t(a) >> 11)) * 0x1.0p-53;
}

double random_unit(std::mt19937& engine) {
    const uint32_t a = uint32_t(engine());
    const uint32_t b = uint32_t(engine());
    return random_unit_from_draws(a, b);
}

}  // namespace kr
