#include "physics/body_blast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "entities/entity_runtime.h"
#include "lua/random_unit.h"
#include "physics/body_damage/body_world.h"

namespace kr {
namespace {

// A body world with the blast's context over it.
struct Blast : test::BodyWorld {
    EntityRuntime* world = nullptr;
    std::vector<std::pair<uint64_t, uint32_t>> atlas_writes;
    BodyBlastContext ctx;
    std::function<double()> random = [this] { return draw(); };
    int wood = material("wood", 0xff806040u, kMatKindStatic, {{"hp", "10"}});
    int steel = material("steel", 0xff808080u, kMatKindStatic, {{"durability", "200"}});

    void blast(double x, double y, double radius, double stain = -1, double energy = 20000, double durability = 100) {
        ctx.random_unit = random;
        ctx.bodies = &table;
        ctx.ents = ents;
        ctx.slot_entities = &slot_entities;
        ctx.world = world;
        ctx.entity_table = &entities;
        ctx.body_tables = &tables;
        ctx.materials = &materials;
        ctx.cells = cells.data();
        ctx.cells_x = cells_x;
        ctx.cells_y = cells_y;
        ctx.material_records = records;
        ctx.write_atlas_word = [this](uint64_t byte, uint32_t word) { atlas_writes.emplace_back(byte, word); };
        ctx.removals = &removals;
        ctx.push_particle = [this](const ParticleRequest& r) {
            if (particles.size() < kParticleRequestsMax) particles.push_back(r);
        };
        body_blast(ctx, x, y, radius, durability, energy, stain);
    }
    std::set<int> pending(int body) const {
        const std::set<int>* p = removals.of(body);
        return p ? *p : std::set<int>{};
    }
};

TEST(BodyBlast, RadiusZeroOrBelowDoesNothingAndPrintsNothing) {
    for (const double radius : {0.0, -3.0}) {
        Blast b;
        b.body(1, 100, 100, 4, 4, b.wood);
        b.ctx.log = true;
        testing::internal::CaptureStdout();
        b.blast(100, 100, radius, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(b.removals.pending.empty());
        EXPECT_EQ(b.draws, 0);
    }
}

TEST(BodyBlast, ANonNumberBlastDoesNothingAndANonNumberMaterialIsNone) {
    for (const auto& [x, radius] : {std::pair{double(NAN), 5.0}, std::pair{100.0, double(NAN)}}) {
        Blast b;
        b.body(1, 100, 100, 4, 4, b.wood);
        b.blast(x, 100, radius, 0);
        EXPECT_TRUE(b.removals.pending.empty());
        EXPECT_EQ(b.draws, 0);
    }
    // A slot whose material word is not a number has no material: its pixels take hp 100, so energy 250 pays for
    // two of them on each ray (wood's hp 10 would let it through all four).
    Blast b;
    const int body = b.body(1, 102, 100, 4, 1, b.wood);
    b.ents[1].ex5.z = NAN;
    EXPECT_EQ(body_material_of(b.tables, body, NAN), -1);
    b.blast(99.5, 100.5, 10, -1, 250);
    EXPECT_EQ(b.pending(body), (std::set<int>{0, 1}));
}

TEST(BodyBlast, ADurableBodyStopsTheRaysAtItsFirstPixel) {
    // Wood in cells 100..103 of row 100 with the blast at the centre of cell (100, 100), steel in cell 105: the
    // rays stop where the steel begins, so the wood before it goes, the centre cell with it (its reach is 16).
    Blast b;
    const int wood = b.body(1, 102, 100, 4, 1, b.wood);
    const int steel = b.body(2, 105, 100, 1, 1, b.steel);
    b.blast(100.5, 100.5, 10);
    EXPECT_EQ(b.pending(wood), (std::set<int>{0, 1, 2, 3}));
    EXPECT_TRUE(b.pending(steel).empty());
    EXPECT_EQ(b.removals.report_frame.at(wood), PendingPixelRemovals::kAtOnce);

    // Steel all round the centre stops every ray at its first step: the reach is 0 and nothing goes, not even
    // the centre cell.
    Blast s;
    s.body(1, 100.5, 100.5, 5, 5, s.steel);
    s.blast(100.5, 100.5, 10);
    EXPECT_TRUE(s.removals.pending.empty());
}

TEST(BodyBlast, ARayOutOfEnergyInAPixelReachesOneCellFurtherByChance) {
    // Wood of hp 10 in cells 101..108: energy 21 runs out in the third pixel, having paid 1 of its 10 (fraction
    // 0.1), so the rays reach 2 cells (squared 4) and one more when a draw falls below 0.3.
    for (const auto& [draw, expected] : {std::pair{0.2, std::set<int>{0, 1}}, std::pair{0.4, std::set<int>{0}}}) {
        Blast b;
        const int wood = b.body(1, 105, 100, 8, 1, b.wood);
        b.fallback = draw;
        b.blast(100.5, 100.5, 20, -1, 21);
        EXPECT_EQ(b.pending(wood), expected) << draw;
    }
}

TEST(BodyBlast, TheCentreCellTakesTheReachOfRayZero) {
    // A pixel in the centre cell and steel beside it: east of it (on ray 0) the steel keeps the centre whole,
    // west of it (ray 180) the centre pixel goes.
    for (const auto& [steel_x, goes] : {std::pair{101.0, false}, std::pair{99.0, true}}) {
        Blast b;
        const int centre = b.body(1, 100, 100, 1, 1, b.wood);
        b.body(2, steel_x, 100, 1, 1, b.steel);
        b.blast(100.5, 100.5, 10);
        EXPECT_EQ(!b.pending(centre).empty(), goes) << steel_x;
    }
}

TEST(BodyBlast, TheStainRadiusChoosesTheCharredRing) {
    // Wood in cells 110..115 of row 100, the blast of radius 10 at (100.5, 100.5): nothing goes; with stain
    // radius 0 the ring is 4 wide, so cells 110..113 darken (at 114 the ring's weight is 0) and 115 lies beyond.
    for (const double stain : {-1.0, 0.0}) {
        Blast b;
        const int wood = b.body(1, 113, 100, 6, 1, b.wood, 0xff808080u);
        b.blast(100.5, 100.5, 10, stain);
        EXPECT_TRUE(b.pending(wood).empty());
        std::vector<bool> darker;
        for (int column = 0; column < 6; ++column) darker.push_back(b.pixel(1, column, 0) != 0xff808080u);
        if (stain < 0) {
            EXPECT_EQ(darker, std::vector<bool>(6, false));
            EXPECT_TRUE(b.atlas_writes.empty());
        } else {
            EXPECT_EQ(darker, (std::vector<bool>{true, true, true, true, false, false}));
            ASSERT_EQ(b.atlas_writes.size(), 4u);
            const SpriteInstance& s = b.entities.sprites[0];
            EXPECT_EQ(b.atlas_writes[0], std::make_pair(uint64_t(s.stand.offset) * 4, b.pixel(1, 0, 0)));
        }
    }
}

TEST(BodyBlast, CharringKeepsEveryChannelAtNineteenOrAbove) {
    for (const uint32_t colour : {0xff120a05u, 0xff14ff14u}) {
        Blast b;
        b.body(1, 111, 100, 1, 1, b.wood, colour);  // cell 111, just past the radius
        b.fallback = 0.99;                          // the darkest charring the draws allow
        b.blast(100.5, 100.5, 10, 10);
        const uint32_t w = b.pixel(1, 0, 0);
        if (colour == 0xff120a05u) {
            EXPECT_EQ(w, colour);  // darker than 19 in every channel: left as it is
        } else {
            EXPECT_EQ(w, 0xff130000u | ((w >> 8) & 0xff) << 8 | 0x13u);
            EXPECT_LT((w >> 8) & 0xff, 0xffu);
        }
    }
}

TEST(BodyBlast, AnItemLosesPixelsOnlyWithABodyModifiedScript) {
    for (const bool scripted : {false, true}) {
        Blast b;
        EntityRuntime world{nullptr, nullptr};
        const int item = world.create_entity("flask");
        world.add_tag(item, "item");
        if (scripted) world.add_component(item, "LuaComponent", {{"script_physics_body_modified", "chip.lua"}});
        const int body = b.body(1, 100.5, 100.5, 3, 3, b.wood);
        b.slot_entities[1] = item;
        b.world = &world;
        b.blast(100.5, 100.5, 10);
        EXPECT_EQ(b.pending(body).size(), scripted ? 9u : 0u);
        EXPECT_EQ(has_body_modified_script(&world, item), scripted);
    }
    EXPECT_FALSE(has_body_modified_script(nullptr, 1));
}

TEST(BodyBlast, TheTerrainRayStopsAtTheWindowsEdge) {
    // The blast 3.5 cells left of the window's right edge: eastward the rays leave the window at their fourth
    // step, so a pixel 3 cells east stays; one 3 cells west goes.
    Blast b;
    const int east = b.body(1, 1023, 100, 1, 1, b.wood);
    const int west = b.body(2, 1017, 100, 1, 1, b.wood);
    b.blast(1020.5, 100.5, 20);
    EXPECT_TRUE(b.pending(east).empty());
    EXPECT_EQ(b.pending(west), std::set<int>{0});
}

TEST(BodyBlast, DebrisStopsAtTheListsRoomButTheDrawsGoOn) {
    // 1,100 pixels all within reach: 1,100 removals, 1,024 particles, and the rotation draw, one reach draw a
    // cell and six draws a pixel.
    Blast b;
    const int body = b.body(1, 100, 100, 50, 22, b.wood);
    b.blast(100.5, 100.5, 64, -1, 1e12, 1e9);
    EXPECT_EQ(b.pending(body).size(), 1100u);
    EXPECT_EQ(b.particles.size(), size_t(kParticleRequestsMax));
    EXPECT_EQ(b.draws, 1 + 1100 + 6 * 1100);
    const ParticleRequest& p = b.particles.front();
    EXPECT_EQ(p.kind, particle_kind::cosmetic);
    EXPECT_EQ(p.colour, 0x01806040u);
    EXPECT_FLOAT_EQ(p.gravity, 1.0f / 36);
}

TEST(BodyBlast, OneSeedGivesEqualPendingSetsAndAtlasWords) {
    std::vector<Blast> runs(2);
    for (Blast& b : runs) {
        std::mt19937 rng(1234);
        b.random = [&rng] { return random_unit(rng); };
        b.body(1, 104, 102, 12, 9, b.wood);
        b.body(2, 96, 97, 7, 7, b.wood, 0xff40a0c0u);
        b.blast(100.5, 100.5, 6, 0);
    }
    EXPECT_EQ(runs[0].removals.pending, runs[1].removals.pending);
    EXPECT_FALSE(runs[0].removals.pending.empty());
    EXPECT_EQ(runs[0].entities.atlas, runs[1].entities.atlas);
}

}  // namespace
}  // namespace kr
