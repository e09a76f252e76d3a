// Black holes: the first cell on a ray, the cells eaten around the first hit,
// the draws in empty space, and the damage to mortal creatures near it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cell_step_fixture.h"
#include "entities/entity_state.h"
#include "spells/black_hole.h"
#include "spells/effect_generators.h"

namespace kr {
namespace {

using test::CellStepFixture;

struct HoleFixture : CellStepFixture {
    std::vector<EntityState> ents = std::vector<EntityState>(8);
    std::vector<int> slot_entities = std::vector<int>(8, 0);
    std::vector<std::pair<uint32_t, int32_t>> writes;  // slot, pending damage written
    HoleFixture() {
        ctx.ents = ents;
        ctx.slot_entities = slot_entities;
        ctx.entity_slots = 8;
        ctx.write_ent = [this](uint32_t slot, uint64_t offset, const void* bytes, uint64_t length) {
            ASSERT_EQ(offset, 96u);
            ASSERT_EQ(length, 4u);
            writes.emplace_back(slot, *static_cast<const int32_t*>(bytes));
        };
    }
    void pass() { update_black_holes(ctx, twin, entity()); }
};

TEST(BlackHole, FirstCellTowardsStopsShortOfTheTarget) {
    CellStepFixture f;
    f.paint(110, 100, "steam");  // gas counts
    f.paint(100, 90, "rock");
    struct Case {
        int tx, ty;
        int material;  // 0: none
        int out_x, out_y;
    };
    const Case cases[] = {
        {120, 100, f.material("steam"), 110, 100},
        {110, 100, 0, 110, 100},  // the target's own cell is where the way ends
        {100, 80, f.material("rock"), 100, 90},
        {100, 100, 0, 100, 100},  // no way: the centre's own (empty) cell
        {90, 110, 0, 89, 110},    // the way ends one step past the target's distance
    };
    for (const Case& c : cases) {
        int ox = -1, oy = -1;
        EXPECT_EQ(first_cell_towards(f.ctx, 100, 100, c.tx, c.ty, ox, oy), c.material) << c.tx << "," << c.ty;
        EXPECT_EQ(ox, c.out_x);
        EXPECT_EQ(oy, c.out_y);
    }
    f.paint(100, 100, "rock");
    int ox = 0, oy = 0;
    EXPECT_EQ(first_cell_towards(f.ctx, 100, 100, 100, 100, ox, oy), f.material("rock"));
}

TEST(BlackHole, InEmptySpaceItDrawsAHundredAnglesAndEatsNothing) {
    HoleFixture f;
    f.add("BlackHoleComponent", {{"damage_probability", "0"}});
    EffectLcg expected = effect_generators().unit;
    for (int i = 0; i < 101; ++i) expected.draw();  // 100 angles, then the damage draw
    f.pass();
    EXPECT_EQ(effect_generators().unit.state, expected.state);
    EXPECT_TRUE(f.edits.empty());
    EXPECT_TRUE(f.fx.empty());
}

TEST(BlackHole, BesideAWallItEatsSeventeenCells) {
    HoleFixture f;
    f.paint_box(180, 280, 41, 41, "sand");
    f.paint(200, 300, "air");  // the hole sits in a pocket of sand
    f.add("BlackHoleComponent", {{"damage_probability", "0"}});
    f.pass();
    ASSERT_EQ(f.edits.size(), 17u);
    ASSERT_EQ(f.fx.size(), 17u);
    for (const EditRecord& e : f.edits) {
        EXPECT_EQ(e.mode, 4);
        EXPECT_EQ(e.material, float(f.material("sand")));
        EXPECT_LE(std::abs(e.x - 200.5f), 2.0f);
        EXPECT_LE(std::abs(e.y - 300.5f), 2.0f);
    }
    // The particle: the material's graphics colour, a life of 5 to 10, a speed of at most 10 cells a second.
    EXPECT_EQ(f.fx[0].colour, 0xc0a060u);
    EXPECT_GE(f.fx[0].life, 5.0f);
    EXPECT_LE(f.fx[0].life, 10.0f);
    EXPECT_LE(std::abs(f.fx[0].vx), 10.0 / 60 + 1e-9);
}

TEST(BlackHole, HurtsMortalCreaturesInItsDisc) {
    HoleFixture f;
    f.add("BlackHoleComponent", {{"damage_probability", "1"}, {"damage_amount", "0.25"}});
    // Replay the draws: 100 angles in empty space, the probability, the angle and the size of the disc.
    EffectLcg replay = effect_generators().unit;
    for (int i = 0; i < 100; ++i) replay.draw();
    replay.draw();
    const double angle = 2 * 3.1415927 * replay.unit(), reach = (30 + 90 * replay.unit()) / 2;
    const float cx = float(200.5 + reach * std::cos(angle)), cy = float(300.5 + reach * std::sin(angle));
    const auto creature = [&](size_t slot, int kind, int id, float x, float y) {
        f.ents[slot].st.x = kind;
        f.ents[slot].a.x = x;
        f.ents[slot].a.y = y;
        f.slot_entities[slot] = id;
    };
    const int mortal = f.world.create_entity("mortal"), immortal = f.world.create_entity("immortal");
    f.world.add_tag(mortal, "mortal");
    f.world.set_player(mortal);
    creature(0, 3, 0, cx, cy);  // the player, by the world's player id
    creature(1, 1, mortal, cx + 1, cy);
    f.ents[1].ex9.x = 2;  // projectile multiplier
    creature(2, 2, immortal, cx, cy);
    creature(3, 1, mortal, cx, cy);
    f.ents[3].st.w = ent_flag::freed;
    creature(4, 4, mortal, cx, cy);  // a body, not a creature
    creature(5, 1, mortal, float(cx + reach + 2), cy);
    f.pass();
    EXPECT_EQ(f.writes, (std::vector<std::pair<uint32_t, int32_t>>{{0, 250}, {1, 500}}));
    EXPECT_EQ(f.ents[1].x.x, 500);
}

}  // namespace
}  // namespace kr
