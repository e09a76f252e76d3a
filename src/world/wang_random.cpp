/*
 * Holds the seed and height limit of the map being generated and derives the random states from
 * them; set_wang_module() has to run first.
 */
#include <cmath>

#include "lua/seed_state.h"
#include "world/wang_attempt.h"
#include "world/wang_map.h"

namespace kr {

namespace {
uint32_t g_wang_seed = 0;
int32_t g_height_limit = 205;
}  // namespace

void set_wang_module(uint32_t seed, int32_t height_limit) {
    g_wang_seed = seed;
    g_height_limit = height_limit;
}

int32_t wang_height_limit() { return g_height_limit; }

double wang_halved_seed() {
    double v = double(g_wang_seed);
    // Brings large seeds into the generator's range: 4294967295 becomes 2147483647.
    if (v >= 2147483647.0) v = std::trunc(v * 0.5);
    return v;
}

double wang_rng_start(int32_t salt) {
    double state = wang_halved_seed();
    park_miller_next(state);
    // Width 512 and seed 25 give 6 + 1 = 7 extra steps.
    for (int32_t n = salt % 11 + int32_t(g_wang_seed % 12); n > 0; --n) park_miller_next(state);
    return state;
}

int64_t wang_rng_next(double& state) {
    park_miller_next(state);
    return int64_t(state * 4.656612875e-10 * 2147483645.0);
}

}  // namespace kr
