// The core family's functions of the game's generator: seeding, draws and
// distributions, and their binding table.
#include <cmath>

#include <lua.hpp>

#include "lua/api_args.h"
#include "lua/lua_api_tables.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

// Steps the host's generator once and scales by its modulus, 2^31 - 1, to a fraction. Since the
// state is shared by the functions below, one draw more or less shifts the results of later calls.
double draw(LuaHost* host) { return park_miller_next(host->seed->state) / 2147483647.0; }

double number_arg(lua_State* L, int index) { return lua_number_arg_or(L, index, 0.0); }

// lo + trunc((hi - lo + 1) x u), the range in wrapping 32-bit arithmetic.
double integer_in_range(int32_t lo, int32_t hi, double u) {
    // Unsigned arithmetic avoids signed overflow. For 1 to 6 the range is 6, and u = 0.5 gives 1 +
    // 3 = 4. The full 32-bit span wraps to a range of 0 and gives lo.
    const int32_t range = int32_t(uint32_t(hi) - uint32_t(lo) + 1u);
    return double(lo) + std::trunc(double(range) * u);
}

struct Bounds {
    double lo = 0;
    double hi = 1;
};

// Arguments 1 and 2 are the position, so bounds start at 3: three arguments mean 0 to the third,
// four or more mean third to fourth, fewer leave 0 to 1.
Bounds procedural_bounds(lua_State* L) {
    const int n = lua_gettop(L);
    Bounds b;
    if (n == 3) {
        b.hi = number_arg(L, 3);
    } else if (n >= 4) {
        b.lo = number_arg(L, 3);
        b.hi = number_arg(L, 4);
    }
    return b;
}

// Seeds from the world seed and the position in arguments 1 and 2, so the draws that follow depend
// on both.
void seed_at(LuaHost* host, lua_State* L) {
    procedural_seed(host->seed->state, host->seed->world_seed, number_arg(L, 1), number_arg(L, 2));
}

struct Distribution {
    bool uniform = false;
    int power = 1;
    float baseline = 0.005f;
};

Distribution distribution_args(lua_State* L) {
    Distribution d;
    // Numeric strings pass this test too. The power is cut to an integer before the comparison, so
    // 0.7 selects the uniform branch just as 0 does.
    if (lua_isnumber(L, 4)) {
        d.power = trunc_to_i32(lua_tonumber(L, 4));
        d.uniform = d.power == 0;
    }
    if (lua_isnumber(L, 5)) d.baseline = float(lua_tonumber(L, 5));
    return d;
}

int api_SetRandomSeed(LuaHost* host, lua_State* L) {
    seed_at(host, L);
    return 0;
}

// Stores the seed only; the generator's state stays as it is until the next seeding by position.
int api_SetWorldSeed(LuaHost* host, lua_State* L) {
    host->seed->world_seed = int32_t(uint32_t(uint64_t(trunc_to_i64(number_arg(L, 1)))));
    return 0;
}

int api_GetWorldSeed(LuaHost* host, lua_State* L) {
    // Pushed unsigned: a seed set as 4294967295 is held as -1 and reads back as 4294967295.
    lua_pushnumber(L, double(uint32_t(host->seed->world_seed)));
    return 1;
}

// No argument gives a fraction, one gives an integer from 0 to it, two an integer between them.
// Each form takes exactly one draw.
int api_Random(LuaHost* host, lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 0) {
        lua_pushnumber(L, double(float(draw(host))));
        return 1;
    }
    const int32_t lo = n == 1 ? 0 : round_half_even(number_arg(L, 1));
    const int32_t hi = round_half_even(number_arg(L, n == 1 ? 1 : 2));
    lua_pushnumber(L, integer_in_range(lo, hi, draw(host)));
    return 1;
}

int api_Randomf(LuaHost* host, lua_State* L) {
    const int n = lua_gettop(L);
    const double u = draw(host);
    double r = u;
    if (n == 1)
        r = number_arg(L, 1) * u;
    else if (n >= 2)
        r = number_arg(L, 1) + (number_arg(L, 2) - number_arg(L, 1)) * u;
    lua_pushnumber(L, double(float(r)));
    return 1;
}

int api_ProceduralRandomf(LuaHost* host, lua_State* L) {
    const Bounds b = procedural_bounds(L);
    // Leaves the generator seeded at this position, so a later Random call continues from here.
    seed_at(host, L);
    const double u = draw(host);
    lua_pushnumber(L, double(float(u * (b.hi - b.lo) + b.lo)));
    return 1;
}

int api_ProceduralRandomi(LuaHost* host, lua_State* L) {
    const Bounds b = procedural_bounds(L);
    const int32_t hi = round_half_even(b.hi);
    const int32_t lo = round_half_even(b.lo);
    seed_at(host, L);
    lua_pushnumber(L, integer_in_range(lo, hi, draw(host)));
    return 1;
}

// Only the three-argument form yields an integer: (x, y, 10) draws a whole number from 0 to 10,
// while (x, y, 1, 10) draws a fraction between 1 and 10.
int api_ProceduralRandom(LuaHost* host, lua_State* L) {
    return lua_gettop(L) == 3 ? api_ProceduralRandomi(host, L) : api_ProceduralRandomf(host, L);
}

int api_RandomDistribution(LuaHost* host, lua_State* L) {
    const int32_t min = trunc_to_i32(number_arg(L, 1));
    const int32_t max = trunc_to_i32(number_arg(L, 2));
    const int32_t mean = trunc_to_i32(number_arg(L, 3));
    const Distribution d = distribution_args(L);
    if (d.uniform) {
        const double u = draw(host);
        // The 64-bit difference keeps max - min + 1 from overflowing for wide ranges. For 0 to 9,
        // u = 0.42 gives trunc(4.2) = 4.
        lua_pushnumber(L, double(min) + std::trunc(u * double(int64_t(max) - min + 1)));
        return 1;
    }
    const float range = float(int64_t(max) - min);
    // The mean becomes a share of the range: 10, 30 and 15 give 5 / 20 = 0.25. A sample of 0.4
    // then maps back to 10 + 8 = 18.
    const float m = float(int64_t(mean) - min) / range;
    const float v = sample_random_distribution(host->seed->state, m, d.power, d.baseline);
    lua_pushnumber(L, double(min) + double(int64_t(std::round(v * range))));
    return 1;
}

int api_RandomDistributionf(LuaHost* host, lua_State* L) {
    const float min = float(number_arg(L, 1));
    const float max = float(number_arg(L, 2));
    const float mean = float(number_arg(L, 3));
    const float range = max - min;
    const Distribution d = distribution_args(L);
    float r = 0;
    if (d.uniform) {
        // The draw is narrowed to float before scaling; scaling in double first could change the
        // last digits of the result.
        r = float(draw(host)) * range + min;
    } else {
        const float m = (mean - min) / range;
        r = sample_random_distribution(host->seed->state, m, d.power, d.baseline) * range + min;
    }
    lua_pushnumber(L, double(r));
    return 1;
}

}  // namespace

std::span<const ApiBinding> random_api() {
    static constexpr ApiBinding kBindings[] = {
        {"SetRandomSeed", api_SetRandomSeed},
        {"SetWorldSeed", api_SetWorldSeed},
        {"GetWorldSeed", api_GetWorldSeed},
        {"Random", api_Random},
        {"Randomf", api_Randomf},
        {"ProceduralRandom", api_ProceduralRandom},
        {"ProceduralRandomf", api_ProceduralRandomf},
        {"ProceduralRandomi", api_ProceduralRandomi},
        {"RandomDistribution", api_RandomDistribution},
        {"RandomDistributionf", api_RandomDistributionf},
    };
    return kBindings;
}

}  // namespace kr
