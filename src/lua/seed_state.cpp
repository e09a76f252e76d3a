/*
 * Seeds and steps a multiplicative generator whose state is an integer held in a double, and draws
 * shaped random values from it. procedural_seed hashes a position into a starting state, which
 * park_miller_next then advances. The truncation helpers give out-of-range values a fixed result
 * where a plain cast would be undefined.
 */
#include "lua/seed_state.h"

#include <cmath>
#include <limits>

namespace kr {

int32_t trunc_to_i32(double v) {
    // The negated test also catches NaN, and the lower bound lets -2147483648.5 truncate to
    // -2147483648.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

int64_t trunc_to_i64(double v) {
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

int32_t park_miller_next(double& state) {
    const int32_t s = trunc_to_i32(state);
    const int32_t q = s / 127773;
    int32_t next = int32_t(16807u * uint32_t(s) - 2147483647u * uint32_t(q));
    // State 127773 gives q = 1 and 2147480811 - 2147483647 = -2836, which adding the modulus turns
    // into 2147480811.
    if (next <= 0) next = int32_t(uint32_t(next) + 2147483647u);
    state = double(next);
    return next;
}

void procedural_seed(double& state_out, int32_t world_seed, double x, double y) {
    const uint32_t s = uint32_t(world_seed);
    // For world seed 0, k is 0x93262E6F, which shifts x by 3695 and y by 610.
    const uint32_t k = s ^ 0x93262E6Fu;
    const double X = x + double(k & 0xFFFu);
    const double Y = y + double((k >> 12) & 0xFFFu);
    uint32_t a = uint32_t(uint64_t(trunc_to_i64(X * 134217727.0)));
    double f = 0;
    if (std::fabs(Y) >= 102400.0 || std::fabs(X) <= 1.0)
        f = 134217727.0;
    else
        f = Y * 3483.328 + double(a);
    f = f * Y;
    uint32_t b = uint32_t(uint64_t(trunc_to_i64(f)));
    uint32_t c = s;
    // Bob Jenkins' 96-bit mix.
    a -= b;
    a -= c;
    a ^= c >> 13;
    b -= c;
    b -= a;
    b ^= a << 8;
    c -= a;
    c -= b;
    c ^= b >> 13;
    a -= b;
    a -= c;
    a ^= c >> 12;
    b -= c;
    b -= a;
    b ^= a << 16;
    c -= a;
    c -= b;
    c ^= b >> 5;
    a -= b;
    a -= c;
    a ^= c >> 3;
    b -= c;
    b -= a;
    b ^= a << 10;
    c -= a;
    c -= b;
    c ^= b >> 15;
    // Maps c onto 1 to 2147483640, so the generator never starts from 0.
    const double o = std::trunc(double(c) / 4294967295.0 * 2147483639.0) + 1.0;
    double state = o;
    park_miller_next(state);
    for (uint32_t i = 0; i < (s & 3u); ++i) park_miller_next(state);
    state_out = state;
}

int32_t round_half_even(double v) {
    const float fv = float(v);
    const float fl = std::floor(fv);
    const float d = fv - fl;
    float r = fl;
    // A tie goes up only from an odd floor: 2.5 gives 2 and 3.5 gives 4.
    if (d > 0.5f)
        r = fl + 1.0f;
    else if (!(d < 0.5f) && std::fmod(fl, 2.0f) != 0.0f)
        r = fl + 1.0f;
    return trunc_to_i32(double(r));
}

float sample_random_distribution(double& state, float m, int power, float baseline) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const float g = float(park_miller_next(state) / 2147483647.0);
        const float l = float(park_miller_next(state) / 2147483647.0);
        const float h = std::fabs(g - m);
        // The candidate g is kept when l falls under a slope that drops away from m or, failing
        // that, under a sine bump that peaks at m.
        if ((1.0f - h) * baseline > l) return g;
        if (h < 0.5f) {
            const float t = 0.5f - m;
            const float arg = (g + t) * 3.1415f;
            const float sine = float(std::sin(double(arg)));
            const float curve = float(std::pow(double(sine), power));
            if (l < curve) return g;
        }
    }
    // After 100 rejected candidates one more draw is taken as it is, which bounds the loop.
    park_miller_next(state);
    return float(state / 2147483647.0);
}

}  // namespace kr
