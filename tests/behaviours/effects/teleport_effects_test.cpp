// The teleport effects: the trigger and its delay, the candidates of the search and their probes, the tests
// a destination must pass, the blocking table and the partly loaded pixel scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "behaviours/teleport_effects.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "gpu_slots_fixture.h"
#include "lua/seed_state.h"
#include "world/biome_map.h"

namespace kr {
namespace {

using test::record_of_kind;

enum : int { kAir, kRock, kWall, kSand, kStaticSand, kSoftSand, kMaterials };

MaterialTable teleport_materials() {
    MaterialTable t;
    t.materials.resize(kMaterials);
    for (int i = 0; i < kMaterials; ++i) t.materials[size_t(i)].index = i;
    t.materials[kRock].cell_type = kCellSolid;
    t.materials[kRock].props = {{"platform_type", "1"}};
    t.materials[kWall].cell_type = kCellSolid;
    t.materials[kSand].props = {{"liquid_sand", "1"}, {"platform_type", "1"}};
    t.materials[kStaticSand].props = {{"liquid_sand", "1"}, {"liquid_static", "1"}, {"platform_type", "2"}};
    t.materials[kSoftSand].props = {{"liquid_sand", "1"}, {"platform_type", "0"}};
    return t;
}

double angle_between(double a, double b) {
    const double d = std::remainder(a - b, 2 * std::numbers::pi);
    return std::fabs(d);
}

struct TeleportEffects : testing::Test, test::SlotsFixture {
    MaterialTable materials = teleport_materials();
    TeleportBlockTable blocks;
    std::mt19937 rng{2115932231u};
    std::vector<std::vector<CellProbe>> calls;  // every probe list asked, as asked
    // Answers: flags per probe (1 answered), material air.
    std::function<void(std::vector<CellProbe>&)> answer = [](std::vector<CellProbe>& probes) {
        for (CellProbe& p : probes) p.flags = kProbeAnswered;
    };
    std::vector<std::string> events;
    TeleportTarget target{
        .slots = slots,
        .materials = materials,
        .blocks = blocks,
        .rng = rng,
        .land = {.mask_set = [](int, int) { return true; }, .scenes_of = {}, .biome_at = {}},
        .probe =
            [this](std::vector<CellProbe>& probes) {
                calls.push_back(probes);
                answer(probes);
                return true;
            },
        .teleport_player = {},
        .play_event = [this](const std::string& event, double, double) { events.push_back(event); },
    };
    int player = 0;

    TeleportEffects() {
        player = add_entity(record_of_kind(EntityKind::player, 1000, 1000));
        world.set_player(player);
        world.add_tag(player, "player_unit");
    }
    int creature(double x, double y) { return add_entity(record_of_kind(EntityKind::walker, float(x), float(y))); }
    // The angles from (x, y) of the candidates' centre probes of the last call (no hit box: one probe each).
    std::vector<double> candidate_angles(double x, double y) const {
        std::vector<double> out;
        for (const CellProbe& p : calls.back()) out.push_back(std::atan2(p.y - y, p.x - x));
        return out;
    }
    int effect_on(int entity, const std::string& effect, std::map<std::string, std::string> fields = {}) {
        const int carrier = world.create_entity("effect");
        world.add_child(entity, carrier);
        fields["effect"] = effect;
        return world.add_component(carrier, "GameEffectComponent", fields);
    }
};

TEST_F(TeleportEffects, TheFirstJumpMayComeAtOnceTheNextAfterTheDelay) {
    const int bat = creature(0, 0);
    const int effect = effect_on(bat, "UNSTABLE_TELEPORTATION",
                                 {{"teleportation_radius_min", "40"}, {"teleportation_radius_max", "120"}});
    // A generator whose first draw mod 601 is 0: a jump at c = 1.
    uint32_t seed = 1;
    while (std::mt19937(seed)() % 601 != 0) ++seed;
    rng.seed(seed);
    update_teleportation_effects(target);
    ComponentRecord& c = *world.find_component(effect);
    EXPECT_EQ(c.fields["teleportations_num"], "1");
    EXPECT_EQ(c.fields["mCounter"], "0");
    const int slot = world.find_entity(bat)->gpu_slot;
    const float moved = std::hypot(host[size_t(slot)].a.x, host[size_t(slot)].a.y);
    EXPECT_GE(moved, 39.0f);
    EXPECT_LE(moved, 121.0f);
    EXPECT_FLOAT_EQ(float(world.find_entity(bat)->x), host[size_t(slot)].a.x);
    EXPECT_EQ(ent_writes().back(), (std::pair<uint64_t, size_t>{test::ent_byte(slot, 0), 8}));
    EXPECT_EQ(events, (std::vector<std::string>{"game_effect/teleport/tick"}));

    // Probability 0 passes every draw: only the delay holds it back, 30 ticks, then the 31st jumps.
    c.fields["teleportation_probability"] = "0";
    for (int tick = 1; tick <= 30; ++tick) update_teleportation_effects(target);
    EXPECT_EQ(world.find_component(effect)->fields["teleportations_num"], "1");
    EXPECT_EQ(world.find_component(effect)->fields["mCounter"], "30");
    update_teleportation_effects(target);
    EXPECT_EQ(world.find_component(effect)->fields["teleportations_num"], "2");
}

TEST_F(TeleportEffects, ThePlayersCandidatesFollowTheAim) {
    answer = [](std::vector<CellProbe>&) {};  // nothing answered: every search fails, the probes are kept
    double x = 0, y = 0;
    // UNSTABLE (aim 0): the aim draw is still made and the first ten stay within 22.5 degrees of the first draw.
    std::mt19937 replay = rng;
    const double first = draw_unit_float(replay) * 2 * std::numbers::pi;
    EXPECT_FALSE(find_teleport_destination(target, player, 1000, 1000, 100, 100, 0, x, y));
    std::vector<double> angles = candidate_angles(1000, 1000);
    ASSERT_EQ(angles.size(), 20u);
    for (int i = 0; i < 10; ++i) EXPECT_LE(angle_between(angles[size_t(i)], first), 0.3927 + 0.02) << i;
    // 1 angle + 1 aim + 20 x (direction, distance) draws.
    for (int i = 0; i < 41; ++i) replay();
    EXPECT_EQ(replay(), rng());

    // TELEPORTATION, standing: along +x; with CONFUSION along -x.
    find_teleport_destination(target, player, 1000, 1000, 100, 100, 100, x, y);
    angles = candidate_angles(1000, 1000);
    for (int i = 0; i < 10; ++i) EXPECT_LE(angle_between(angles[size_t(i)], 0), 0.3927 + 0.02) << i;
    effect_on(player, "CONFUSION");
    find_teleport_destination(target, player, 1000, 1000, 100, 100, 100, x, y);
    angles = candidate_angles(1000, 1000);
    for (int i = 0; i < 10; ++i) EXPECT_LE(angle_between(angles[size_t(i)], std::numbers::pi), 0.3927 + 0.02) << i;
}

TEST_F(TeleportEffects, OneCallOfAllProbesAndTheFirstCandidateThatPasses) {
    const int bat = creature(0, 0);
    world.add_component(bat, "HitboxComponent", {});
    double x = 0, y = 0;
    ASSERT_TRUE(find_teleport_destination(target, bat, 0, 0, 40, 120, 0, x, y));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].size(), 4520u);  // 20 x (1 + 15 x 15)
    EXPECT_EQ(trunc_to_i32(x), calls[0][0].x);  // no player near, free and loaded: the first
    EXPECT_EQ(trunc_to_i32(y), calls[0][0].y);

    // The first candidate's centre unanswered, the second's box blocked by rock: the third.
    answer = [](std::vector<CellProbe>& probes) {
        for (CellProbe& p : probes) p.flags = kProbeAnswered;
        probes[0].flags = 0;
        probes[226 + 5].value = kRock;
    };
    ASSERT_TRUE(find_teleport_destination(target, bat, 0, 0, 40, 120, 0, x, y));
    EXPECT_EQ(trunc_to_i32(x), calls.back()[2 * 226].x);
    // A player within 100 px of every candidate: no destination.
    host[0].a = {0, 0, 0, 0};
    EXPECT_FALSE(find_teleport_destination(target, bat, 0, 0, 40, 60, 0, x, y));
    // An unloaded world: none either.
    target.land.mask_set = [](int, int) { return false; };
    EXPECT_FALSE(find_teleport_destination(target, bat, 0, 0, 40, 120, 0, x, y));
}

TEST_F(TeleportEffects, ThePlayerStaysInItsBiomeUnlessInATemple) {
    BiomeInfo left, right, temple;
    temple.name = "temple_altar_left";
    const BiomeInfo* home = &left;
    target.land.biome_at = [&](double px, double) { return px < 1000 ? home : &right; };
    double x = 0, y = 0;
    for (int run = 0; run < 5; ++run) {
        ASSERT_TRUE(find_teleport_destination(target, player, 999, 1000, 100, 100, 0, x, y));
        EXPECT_LT(x, 1000);
    }
    home = &temple;
    bool crossed = false;
    for (int run = 0; run < 20; ++run) {
        ASSERT_TRUE(find_teleport_destination(target, player, 999, 1000, 100, 100, 0, x, y));
        EXPECT_EQ(trunc_to_i32(x), calls.back()[0].x);
        crossed = crossed || x >= 1000;
    }
    EXPECT_TRUE(crossed);
    BiomeInfo wall;
    wall.name = "solid_wall_temple";
    EXPECT_TRUE(is_temple_biome(&wall));
    EXPECT_FALSE(is_temple_biome(&left));
    EXPECT_FALSE(is_temple_biome(nullptr));
}

TEST_F(TeleportEffects, WhatBlocksADestination) {
    struct Case {
        uint32_t word;
        bool bit1;
        bool blocks;
    };
    for (const Case& c : {Case{kAir, false, false}, Case{kRock, true, true}, Case{kWall, false, false},
                          Case{kSand, true, false}, Case{kSand | (1u << 26), true, true}, Case{kSand, false, true},
                          Case{kStaticSand, true, true}, Case{kSoftSand | (1u << 26), false, false},
                          Case{kMaterials, false, false}, Case{0x00AB0000u | kRock, true, true}})
        EXPECT_EQ(cell_blocks_teleport(blocks, materials, c.word, c.bit1), c.blocks) << std::hex << c.word;
    // The table follows the material count.
    materials.materials.push_back({});
    materials.materials.back().cell_type = kCellSolid;
    materials.materials.back().props = {{"platform_type", "1"}};
    EXPECT_TRUE(cell_blocks_teleport(blocks, materials, kMaterials, true));
}

TEST_F(TeleportEffects, PartlyLoadedPixelScenes) {
    // Tile (35, 14) is world x 0..511, y 0..511; only it is loaded.
    const std::vector<SceneRect> scenes{{400, 100, 200, 50}, {100, 300, 50, 50}, {10, 10, 0, 30}};
    TeleportWorld w{.mask_set = [](int tx, int ty) { return tx == 35 && ty == 14; },
                    .scenes_of = [&](int tx, int ty) { return tx == 35 && ty == 14 ? &scenes : nullptr; },
                    .biome_at = {}};
    EXPECT_TRUE(box_touches_partial_pixel_scene(w, 380, 90, 410, 120));   // reaches into tile 36
    EXPECT_FALSE(box_touches_partial_pixel_scene(w, 90, 290, 120, 320));  // wholly loaded
    EXPECT_FALSE(box_touches_partial_pixel_scene(w, 5, 5, 20, 20));       // a scene of width 0
    EXPECT_TRUE(box_touches_partial_pixel_scene(w, 600, 150, 700, 200));  // touching its corner, ends included
    EXPECT_FALSE(box_touches_partial_pixel_scene(w, 601, 151, 700, 200));
    EXPECT_FALSE(box_touches_partial_pixel_scene({}, 380, 90, 410, 120));
}

}  // namespace
}  // namespace kr
