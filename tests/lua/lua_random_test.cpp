/*
 * Pins the random numbers scripts receive, from the bare generator and the position seed up to the
 * Lua functions built on them. A host draws from one state, which each draw advances and which
 * seeding replaces, so results depend on the order of calls. Exact values are checked where they
 * can be worked out, and ranges over many draws elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lua_test_game.h"

namespace kr::test {
namespace {

TEST(LuaHostRandom, GeneratorAndPositionSeedWorkedValues) {
    // The state is advanced in place by a factor of 16807, so from 1 the second step gives 16807 *
    // 16807 = 282475249. Zero would stay zero under multiplication; it becomes 2147483647 instead,
    // which then repeats.
    double s = 1;
    EXPECT_EQ(park_miller_next(s), 16807);
    EXPECT_EQ(park_miller_next(s), 282475249);
    s = 0;
    EXPECT_EQ(park_miller_next(s), 2147483647);
    EXPECT_EQ(park_miller_next(s), 2147483647);

    struct Case {
        uint32_t world_seed;
        double x, y;
        double state;
    };
    for (const Case& c : {Case{0, 0, 0, 1455599309}, Case{123456789, 100.5, -200.25, 1587263276},
                          Case{4294967295u, 1000000, 3, 763640630}, Case{42, 512, 1024, 955219240}}) {
        // Starts from a value that is not expected in any row, so a seed call that left the state
        // alone would show.
        double state = -1;
        procedural_seed(state, int32_t(c.world_seed), c.x, c.y);
        EXPECT_EQ(state, c.state) << c.world_seed;
    }
}

TEST(LuaHostRandom, RoundHalfEven) {
    EXPECT_EQ(round_half_even(2.5), 2);
    EXPECT_EQ(round_half_even(3.5), 4);
    EXPECT_EQ(round_half_even(-2.5), -2);
    EXPECT_EQ(round_half_even(2.4), 2);
    EXPECT_EQ(round_half_even(2.6), 3);
    // 16777217 is 2^24 + 1, which a float cannot hold, so the result shows that the value passes
    // through single precision.
    EXPECT_EQ(round_half_even(16777217), 16777216);
}

TEST(LuaHostRandom, ScriptFunctions) {
    TestHost t0(0);
    run_ok(t0.host, "R1 = Random() R2 = Random() D6 = Random(1, 6)");
    EXPECT_EQ(global_number(t0.host, "R1"), 1.0);
    EXPECT_EQ(global_number(t0.host, "R2"), 1.0);
    // From state 0 the draw is 2147483647 / 2147483647 = 1.0, so 1 + 1.0 * 6 gives 7, one above
    // the upper bound.
    EXPECT_EQ(global_number(t0.host, "D6"), 7);

    run_ok(t0.host, "PF = ProceduralRandomf(0, 0) PI = ProceduralRandomi(0, 0, 1, 6)");
    EXPECT_EQ(global_number(t0.host, "PF"), double(0.05768599733710289f));
    // The double literal matches too, so the script sees a float result widened to double.
    EXPECT_EQ(global_number(t0.host, "PF"), 0.05768599733710289);
    EXPECT_EQ(global_number(t0.host, "PI"), 1);

    TestHost t1(123456789);
    run_ok(t1.host, "PI = ProceduralRandomi(100.5, -200.25, 1, 6)");
    EXPECT_EQ(global_number(t1.host, "PI"), 4);

    // ProceduralRandomf equals SetRandomSeed followed by one draw.
    run_ok(t1.host, "A = ProceduralRandomf(7, 8) B = Random() SetRandomSeed(7, 8) C = Randomf() D = Random()");
    EXPECT_EQ(global_number(t1.host, "A"), global_number(t1.host, "C"));
    // The draws that follow agree as well, so ProceduralRandomf leaves the host's state reseeded
    // and affects later Random calls.
    EXPECT_EQ(global_number(t1.host, "B"), global_number(t1.host, "D"));

    // One bound gives whole numbers from 0 to 10, while two bounds give fractions below the upper
    // one. Random(5, 1) computes 5 plus a truncated draw times 1 - 5 + 1 = -3, hence 3 to 5.
    // Bounds of 2.5 and 3.5 round to the even 2 and 4.
    run_ok(t1.host,
           "OK = true for i = 1, 200 do local v = ProceduralRandom(i, i * 3, 10)"
           " if v ~= math.floor(v) or v < 0 or v > 10 then OK = false end end"
           " NONINT = false for i = 1, 50 do local v = ProceduralRandom(i, 2, 0, 10)"
           " if v < 0 or v >= 10 then OK = false end if v ~= math.floor(v) then NONINT = true end end"
           " SW = true for i = 1, 200 do local v = Random(5, 1) if v < 3 or v > 5 then SW = false end end"
           " TIES = true for i = 1, 200 do local a, b = Random(2.5), Random(3.5)"
           " if a > 2 or b > 4 then TIES = false end end");
    // The comma operator pushes the global first and then yields -1 as the index to read.
    EXPECT_TRUE(lua_toboolean(t1.host.L, (lua_getglobal(t1.host.L, "OK"), -1)));
    lua_pop(t1.host.L, 1);
    for (const char* name : {"NONINT", "SW", "TIES"}) {
        lua_getglobal(t1.host.L, name);
        EXPECT_TRUE(lua_toboolean(t1.host.L, -1)) << name;
        lua_pop(t1.host.L, 1);
    }
}

TEST(LuaHostRandom, WorldSeedAndDistributions) {
    TestHost t(0);
    run_ok(t.host, "SetWorldSeed(-1) S1 = GetWorldSeed() SetWorldSeed(4294967296) S2 = GetWorldSeed()");
    // World seeds wrap modulo 2^32: -1 becomes 4294967295 and 4294967296 becomes 0.
    EXPECT_EQ(global_number(t.host, "S1"), 4294967295.0);
    EXPECT_EQ(global_number(t.host, "S2"), 0);

    // A zero range rejects every attempt: 201 steps, result min.
    t.seed.state = 1;
    run_ok(t.host, "RD = RandomDistribution(5, 5, 5)");
    EXPECT_EQ(global_number(t.host, "RD"), 5);
    double expected = 1;
    // Replays the steps on a separate state; equal end states prove how many draws the call used.
    for (int i = 0; i < 201; ++i) park_miller_next(expected);
    EXPECT_EQ(t.seed.state, expected);

    // Sharpness 0 is one uniform draw.
    t.seed.state = 1;
    run_ok(t.host, "U = RandomDistribution(0, 10, 5, 0)");
    double s = 1;
    park_miller_next(s);
    // The factor is 10 - 0 + 1 = 11, so that 10 can be drawn too. Here s is 16807, the product is
    // far below 1, and the result is 0.
    EXPECT_EQ(global_number(t.host, "U"), std::trunc(s / 2147483647.0 * 11));

    run_ok(t.host,
           "SetRandomSeed(1, 2) OK = true for i = 1, 300 do local v = RandomDistribution(0, 100, 50)"
           " if v < 0 or v > 100 or v ~= math.floor(v) then OK = false end end"
           " for i = 1, 300 do local v = RandomDistributionf(-1, 1, 0, 2) if v < -1 or v > 1 then OK = false end end");
    lua_getglobal(t.host.L, "OK");
    EXPECT_TRUE(lua_toboolean(t.host.L, -1));
    lua_pop(t.host.L, 1);

    // Same seed and position in two hosts give the same draws.
    TestHost a(99), b(99);
    // Adds a whole and a fractional draw, so a difference in either would change X.
    for (TestHost* h : {&a, &b}) run_ok(h->host, "SetRandomSeed(3, 4) X = Random(1, 1000) + Randomf()");
    EXPECT_EQ(global_number(a.host, "X"), global_number(b.host, "X"));
}

}  // namespace
}  // namespace kr::test
