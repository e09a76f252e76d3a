// Particles, sprites, camera and fog requests as the hooks receive them, and
// the two surface probes over a cell read-back of our own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game_world_host.h"

namespace kr {
namespace {

using test::kRock;
using test::Results;

struct LuaGameApiEffects : ::testing::Test, test::GameWorldHost {};

TEST_F(LuaGameApiEffects, FreePositionBehindAMovingBody) {
    fill(95, 50, 102, 50, kRock);  // the row ahead of (100, 50); x = 94 stays free
    fill(60, 80, 120, 80, kRock);  // a long buried stretch
    struct Case {
        const char* call;
        Results expected;
    } cases[] = {
        {"FindFreePositionForBody(100, 50, 1, 0, 4)", {"92", "50"}},     // 94 - size / 2
        {"FindFreePositionForBody(100, 50, 3, 0, 0)", {"94", "50"}},     // speed does not matter
        {"FindFreePositionForBody(100, 50, 0, 0, 4)", {"100", "50"}},    // not moving
        {"FindFreePositionForBody(100, 40, 1, 0, 4)", {"100", "40"}},    // two cells ahead free
        {"FindFreePositionForBody(100, 80, 1, 0, 4)", {"100", "80"}},    // nothing free behind
        {"FindFreePositionForBody(100, 50, 0/0, 0, 4)", {"100", "50"}},  // non-finite: no search
        {"FindFreePositionForBody(100, 50, 1, 0, 1/0)", {"100", "50"}},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.call), c.expected) << c.call;
    read_back = false;  // before the first read-back nothing blocks
    EXPECT_EQ(call("FindFreePositionForBody(100, 50, 1, 0, 4)"), (Results{"100", "50"}));
}

TEST_F(LuaGameApiEffects, SurfaceNormalAboveAndInsideAFloor) {
    fill(0, 60, 200, 90, kRock);  // floor from y = 60 down
    const Results above = call("GetSurfaceNormal(100.5, 55.5, 10, 8)");
    ASSERT_EQ(above.size(), 4u);
    EXPECT_EQ(above[0], "true");
    EXPECT_NEAR(std::atof(above[1].c_str()), 0.0, 1e-9);
    EXPECT_NEAR(std::atof(above[2].c_str()), -1.0, 1e-9);  // up: world y grows downward
    EXPECT_GT(std::atof(above[3].c_str()), 0.0);
    const Results inside = call("GetSurfaceNormal(100.5, 70.5, 20, 8)");
    ASSERT_EQ(inside.size(), 4u);
    EXPECT_EQ(inside[0], "true");
    EXPECT_NEAR(std::atof(inside[2].c_str()), -1.0, 1e-9);
    EXPECT_LT(std::atof(inside[3].c_str()), 0.0);
    for (const char* none : {"GetSurfaceNormal(100.5, 55.5, 10, 0)", "GetSurfaceNormal(100.5, 55.5, 10, -3)",
                             "GetSurfaceNormal(100.5, 55.5, 0/0, 8)", "GetSurfaceNormal(1/0, 55.5, 10, 8)"})
        EXPECT_EQ(call(none), (Results{"false", "0", "0", "0"})) << none;
    // Every ray blocked at its first step: a one-cell pocket of air in rock.
    fill(-200, 60, 800, 470, kRock);
    fill(100, 200, 100, 200, test::kAir);
    EXPECT_EQ(call("GetSurfaceNormal(100.5, 200.5, 10, 8)"), (Results{"false", "0", "0", "0"}));
}

// A ray count no probe needs casts as many rays as the read-back's rim has
// cells, with one line for the call, and answers as that many would.
struct ApiBounds : LuaGameApiEffects {};

TEST_F(ApiBounds, SurfaceNormalRaysStopAtTheReadBacksRim) {
    fill(0, 60, 200, 90, kRock);
    const Results most = call("GetSurfaceNormal(100.5, 55.5, 1e8, 7383)");
    for (const char* count : {"1e8", "2^31 - 1"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(call(std::string("GetSurfaceNormal(100.5, 55.5, 1e8, ") + count + ")"), most) << count;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(" rays asked for, 7383 cast\n"), std::string::npos);
    }
    for (const char* none : {"GetSurfaceNormal(100.5, 55.5, 1e8, 0/0)", "GetSurfaceNormal(100.5, 55.5, 1e8, -1e8)",
                             "GetSurfaceNormal(100.5, 55.5, 1e308, -1)", "GetSurfaceNormal(100.5, 55.5, 1e8, 1e308)"})
        EXPECT_EQ(call(none), (Results{"false", "0", "0", "0"})) << none;
}

// A point inside rock at the read-back's left edge: the ray that leaves the read-back meets free cells there.
TEST_F(LuaGameApiEffects, RaysLeavingTheReadBackMeetFreeCells) {
    fill(origin_x, 0, origin_x + 40, 40, kRock);
    const Results r = call("GetSurfaceNormal(" + test::lua_number_text(origin_x + 0.5) + ", 20.5, 10, 4)");
    // Down, up and +x stay in rock and run free; -x leaves at its first step. Inside, the normal points
    // against the free rays' sum: towards -x.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], "true");
    EXPECT_NEAR(std::atof(r[1].c_str()), -1.0, 1e-9);
    EXPECT_NEAR(std::atof(r[2].c_str()), 0.0, 1e-9);
    EXPECT_NEAR(std::atof(r[3].c_str()), -10.0 / 3, 1e-9);
}

struct Recorded {
    std::vector<std::string> calls;
    void add(const std::string& text) { calls.push_back(text); }
};

std::string fmt(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

TEST_F(LuaGameApiEffects, RequestsReachTheirHooksWithTheirDefaults) {
    Recorded rec;
    EntityHostHooks& h = rt->hooks;
    h.create_particle = [&](const std::string& m, double x, double y, int n, double vx, double vy, bool a, bool b,
                            bool r) {
        rec.add("particle " + m + " " + fmt(x) + " " + fmt(y) + " " + std::to_string(n) + " " + fmt(vx) + " " +
                fmt(vy) + " " + std::to_string(a) + std::to_string(b) + std::to_string(r));
    };
    h.create_cosmetic_particle = [&](const std::string& m, double, double, int n, double, double, unsigned colour,
                                     double lo, double hi, bool f10, bool f12, bool f13, double n14, double g) {
        rec.add("cosmetic " + m + " " + std::to_string(n) + " " + std::to_string(colour) + " " + fmt(lo) + " " +
                fmt(hi) + " " + std::to_string(f10) + std::to_string(f12) + std::to_string(f13) + " " + fmt(n14) + " " +
                fmt(g));
    };
    h.create_sprite_for_frames = [&](const std::string& f, double x, double y, bool centred, double ox, double oy,
                                     int frames, bool emissive) {
        rec.add("sprite " + f + " " + fmt(x) + " " + fmt(y) + " " + std::to_string(centred) + " " + fmt(ox) + " " +
                fmt(oy) + " " + std::to_string(frames) + " " + std::to_string(emissive));
    };
    h.emit_rain_particles = [&](int n, double w, const std::string& m, double a, double b, double c, bool f7, bool f8) {
        rec.add("rain " + std::to_string(n) + " " + fmt(w) + " " + m + " " + fmt(a) + fmt(b) + fmt(c) + " " +
                std::to_string(f7) + std::to_string(f8));
    };
    h.cut_through_world_vertical = [&](int x, int y0, int y1, double r, double e) {
        rec.add("cut " + std::to_string(x) + " " + std::to_string(y0) + " " + std::to_string(y1) + " " + fmt(r) + " " +
                fmt(e));
    };
    h.set_camera_pos = [&](double x, double y) { rec.add("camera " + fmt(x) + " " + fmt(y)); };
    h.set_camera_free = [&](bool free) { rec.add("free " + std::to_string(free)); };
    h.set_fog_of_war = [&](double, double, unsigned char v) {
        rec.add("fog " + std::to_string(v));
        return true;
    };
    struct Case {
        const char* call;
        const char* heard;
    } cases[] = {
        {"GameCreateParticle('water', 1, 2, 3.9, 4, 5)", "particle water 1 2 3 4 5 001"},
        {"GameCreateParticle('water', 1, 2, 3, 4, 5, 1, nil, false)", "particle water 1 2 3 4 5 100"},
        {"GameCreateCosmeticParticle('sand', 1, 2, 7, 0, 0)", "cosmetic sand 7 0 5 10 111 0 100"},
        {"GameCreateCosmeticParticle('sand', 1, 2, 7, 0, 0, 8589934591, 1, 2, false, 'x', false, nil, 3, 4)",
         "cosmetic sand 7 4294967295 1 2 001 3 4"},
        {"GameCreateSpriteForXFrames('a.png', 10, 20)", "sprite a.png 10 20 1 0 0 1 0"},
        {"GameCreateSpriteForXFrames('a.png', 10, 20, false, 3, 4, 30, true)", "sprite a.png 10 20 0 3 4 30 1"},
        {"GameEmitRainParticles(40.7, 100, 'water', 1, 2, 3)", "rain 40 100 water 123 00"},
        {"GameCutThroughWorldVertical(10.9, -5.5, 300, 8, 2)", "cut 10 -5 300 8 2"},
        {"GameSetCameraPos('12', 13)", "camera 12 13"},
        {"GameSetCameraFree()", "free 0"},
        {"GameSetCameraFree(1)", "free 1"},
        {"GameSetFogOfWar(1, 2, 511)", "fog 255"},
    };
    for (const Case& c : cases) {
        rec.calls.clear();
        call(c.call);
        ASSERT_EQ(rec.calls.size(), 1u) << c.call;
        EXPECT_EQ(rec.calls[0], c.heard) << c.call;
    }
}

TEST_F(LuaGameApiEffects, FogSkyAndConversionAnswers) {
    test::WorldlessHost bare;
    for (LuaHost* on : {&host, &bare.host}) {
        EXPECT_EQ(test::lua_results(*on, "GameGetFogOfWar(1, 2)"), (Results{"-1"}));
        EXPECT_EQ(test::lua_results(*on, "GameGetFogOfWarBilinear(1.5, 2.5)"), (Results{"-1"}));
        EXPECT_EQ(test::lua_results(*on, "GameSetFogOfWar(1, 2, 3)"), (Results{"false"}));
        EXPECT_EQ(test::lua_results(*on, "GameGetSkyVisibility(1, 2)"), (Results{"0"}));
        EXPECT_EQ(test::lua_results(*on, "GamePosToPhysicsPos(15, -3)"), (Results{"1.5", "-0.3"}));
        EXPECT_EQ(test::lua_results(*on, "GamePosToPhysicsPos('x')"), (Results{"0", "0"}));
    }
    // With a fog service: a blend of the four cells around the point, or the first cell when one is unknown.
    rt->hooks.fog_of_war_at = [](double x, double y) { return y >= 100 ? -1 : (x >= 1 ? 100 : 0); };
    EXPECT_EQ(call("GameGetFogOfWarBilinear(0.25, 3.5)"), (Results{"25"}));
    EXPECT_EQ(call("GameGetFogOfWarBilinear(0.25, 99.5)"), (Results{"0"}));
    EXPECT_EQ(call("GameGetFogOfWarBilinear(0/0, 3)"), (Results{"-1"}));
}

}  // namespace
}  // namespace kr
