#pragma once
// The game's Park-Miller generator (multiplier 16807, modulus 2147483647) and
// the position seed that starts it from a world position and the world seed.
#include <cstdint>

namespace kr {

// A host's generator record; owned by the host's creator.
struct SeedState {
    int32_t world_seed = 0;
    double state = 0;  // always integral
};

// One step of the generator; returns the new state (also stored in `state`).
int32_t park_miller_next(double& state);
// Seeds `state_out` from a world position mixed with the world seed.
void procedural_seed(double& state_out, int32_t world_seed, double x, double y);
// Rounds through float precision with ties to even, then truncates to int32.
int32_t round_half_even(double v);
// The bounded sampler behind RandomDistribution: steps `state`.
float sample_random_distribution(double& state, float m, int power, float baseline);

// Truncation toward zero to int32; out of range or NaN gives INT32_MIN.
int32_t trunc_to_i32(double v);
// Truncation toward zero to int64; out of range or NaN gives INT64_MIN.
int64_t trunc_to_i64(double v);

}  // namespace kr
