// The entity kernels (ents_prev, entities, displace) over whole ticks on lavapipe.
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "entities/entity_const_table.h"
#include "entity_world.h"

namespace kr::test {
namespace {

constexpr std::string_view kMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" wang_color="ff808080" />
  <CellData name="sand" cell_type="liquid" liquid_sand="1" density="5" liquid_gravity="0.9" wang_color="ffd0b070" />
  <CellData name="water" cell_type="liquid" density="2" liquid_viscosity="40" wang_color="ff3060d0" />
  <CellData name="steam" cell_type="gas" density="0.5" wang_color="80e0e0e0" />
  <CellData name="flame" cell_type="fire" wang_color="ffff8000" />
)";

EntityState creature(EntityKind kind, float x, float y, int32_t flags = 0) {
    EntityState e;
    e.st.x = int32_t(kind);
    e.st.w = flags;
    e.a.x = x;
    e.a.y = y;
    return e;
}

// The window cells of a record's box: [x0, x1) x [y0, y1).
struct BoxCells {
    int x0, x1, y0, y1;
};
BoxCells box_cells(const EntityState& e) {
    return {int(std::floor(e.a.x + e.box.x)), int(std::floor(e.a.x + e.box.y)), int(std::floor(e.a.y + e.box.z)),
            int(std::floor(e.a.y + e.box.w))};
}
size_t cells_of(const EntityWorld& w, const BoxCells& b, uint32_t m) {
    size_t n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) n += w.material_at(x, y) == m;
    return n;
}

TEST(EntityKernels, RecordsInstancesAndAtlasReadBackUnchanged) {
    EntityWorld w(kMaterials);
    std::vector<EntityState> records(3);
    records[1] = creature(EntityKind::walker, 10.5f, 20.25f);
    records[2].ex19.w = -7;
    records[2].rg.x = 12;
    std::vector<uint32_t> instances(2 * 16), atlas(300);
    for (size_t i = 0; i < instances.size(); ++i) instances[i] = uint32_t(i * 2654435761u);
    for (size_t i = 0; i < atlas.size(); ++i) atlas[i] = 0xFF000000u | uint32_t(i);
    w.upload_records(records);
    w.upload_instances(instances);
    w.upload_atlas(atlas);

    const std::vector<EntityState> back = w.read_records();
    ASSERT_EQ(back.size(), records.size());
    EXPECT_EQ(std::memcmp(back.data(), records.data(), records.size() * sizeof(EntityState)), 0);
    EXPECT_EQ(w.read_words(w.g.entInst, instances.size()), instances);
    EXPECT_EQ(w.read_words(w.g.entTex, atlas.size()), atlas);
    EXPECT_EQ(w.ctrl_word(kCtrlEntitySlots), 3u);
}

TEST(EntityKernels, MaterialClassesFollowTheMaterialKinds) {
    EntityWorld w(kMaterials);
    const std::vector<uint32_t> words = build_entity_const_table(w.table);
    ASSERT_EQ(words.size(), kEntConstWords);
    auto class_of = [&](std::string_view name) {
        const size_t m = size_t(w.material(name));
        return (words[kEntConstMaterialClasses + m / 8] >> (m % 8 * 4)) & 0xFu;
    };
    EXPECT_EQ(class_of("air"), kEntClassFree);
    EXPECT_EQ(class_of("rock"), kEntClassSolid);
    EXPECT_EQ(class_of("sand"), kEntClassPowder);
    EXPECT_EQ(class_of("water"), kEntClassLiquid);
    EXPECT_EQ(class_of("steam"), kEntClassGas);
    EXPECT_EQ(class_of("flame"), kEntClassFire);

    MaterialTable big;
    big.materials.resize(kEntConstMaxMaterials);
    EXPECT_EQ(build_entity_const_table(big).size(), kEntConstWords);
    big.materials.emplace_back();
    EXPECT_THROW(build_entity_const_table(big), std::length_error);
}

// Dropped above a rock floor, each falls and rests on it: grounded, nothing
// of the rock inside its box, the floor right under it. The view is far from
// the world origin, so positions are world cells and the box is looked up in
// the window.
TEST(EntityKernels, DroppedRecordsRestOnRock) {
    EntityWorld w(kMaterials);
    w.pc.view_x = 5000;
    w.pc.view_y = -2000;
    w.fill(300, 400, 400, 20, "rock");
    w.upload();
    std::vector<EntityState> records = {creature(EntityKind::player, 5350.5f, -1700),
                                        creature(EntityKind::walker, 5450.5f, -1670),
                                        creature(EntityKind::body, 5550.5f, -1750)};
    records[2].box = {-4, 4, -2, 2};
    records[2].mv.w = 0.11f;
    records[2].hp.z = 16;
    records[2].ex5.x = 0.01f;
    w.set_player_present(true);
    w.upload_records(records);
    w.run_entity_ticks(120);
    w.read_back();
    const uint32_t rock = uint32_t(w.material("rock"));
    const std::vector<EntityState> back = w.read_records();
    for (size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        BoxCells b = box_cells(back[i]);
        b = {b.x0 - 5000, b.x1 - 5000, b.y0 + 2000, b.y1 + 2000};
        EXPECT_EQ(back[i].st.w & ent_flag::grounded, ent_flag::grounded);
        EXPECT_EQ(cells_of(w, b, rock), 0u);
        EXPECT_EQ(b.y1, 400) << "not resting on the floor";
        EXPECT_EQ(back[i].a.x, records[i].a.x);
        EXPECT_EQ(back[i].a.w, 0.0f);
    }
    EXPECT_EQ(w.ctrl_float(kCtrlPlayerX), back[0].a.x);
    EXPECT_EQ(w.ctrl_float(kCtrlPlayerY), back[0].a.y);
}

TEST(EntityKernels, PendingDamageGoesIntoTheHitPoints) {
    struct Case {
        EntityKind kind;
        int32_t flags;
        float hp;
        int32_t pending;
        float hp_after;
        int32_t pending_after;
    };
    const std::vector<Case> cases = {
        {EntityKind::player, 0, 4, 2500, 1.5f, 0},  // slot 0: also the control block's hit points
        {EntityKind::walker, 0, 10, 2500, 7.5f, 0},
        {EntityKind::part, 0, 3, 1000, 2, 0},                     // does not move, still takes damage
        {EntityKind::walker, ent_flag::freed, 5, 2500, 5, 2500},  // a freed slot is left alone
    };
    EntityWorld w(kMaterials);
    std::vector<EntityState> records;
    for (const Case& c : cases) {
        EntityState e = creature(c.kind, 100.5f + 20 * float(records.size()), 100, c.flags);
        e.hp.x = c.hp;
        e.x.x = c.pending;
        records.push_back(e);
    }
    w.set_player_present(true);
    w.upload_records(records);
    w.run_entity_ticks(1);
    const std::vector<EntityState> back = w.read_records();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(back[i].hp.x, cases[i].hp_after);
        EXPECT_EQ(back[i].x.x, cases[i].pending_after);
    }
    EXPECT_FLOAT_EQ(w.ctrl_float(kCtrlPlayerHp), 1.5f);
}

// Over open air with gravity on, none of these moves.
TEST(EntityKernels, RecordsThatDoNotMoveKeepTheirPlace) {
    struct Case {
        EntityKind kind;
        int32_t flags;
        float x, y;
    };
    const std::vector<Case> cases = {
        {EntityKind::walker, ent_flag::freed, 100.5f, 100},
        {EntityKind::walker, ent_flag::not_self_moving, 200.5f, 100},  // a worm segment, a hovering item
        {EntityKind::part, 0, 300.5f, 100},
        {EntityKind::flyer, ent_flag::can_fly, 400.5f, 100},
        {EntityKind::walker, 0, 2000.5f, 100},  // outside the window
        {EntityKind::walker, 0, 500.5f, -50},   // above it
    };
    EntityWorld w(kMaterials);
    std::vector<EntityState> records;
    for (const Case& c : cases) records.push_back(creature(c.kind, c.x, c.y, c.flags));
    w.upload_records(records);
    w.run_entity_ticks(30);
    const std::vector<EntityState> back = w.read_records();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].a.x, cases[i].x);
        EXPECT_EQ(back[i].a.y, cases[i].y);
    }
}

// Holding right, the player walks along the floor, climbs a step of 3 cells
// and stops at a wall too high to climb; its position, facing and hit points
// reach the control block. Up from the ground jumps.
TEST(EntityKernels, PlayerWalksClimbsAStepAndStopsAtAWall) {
    EntityWorld w(kMaterials);
    w.fill(300, 400, 400, 10, "rock");
    w.fill(510, 397, 190, 3, "rock");   // the step
    w.fill(540, 380, 160, 17, "rock");  // the wall
    w.upload();
    EntityState player = creature(EntityKind::player, 495.5f, 397.5f);
    player.hp.x = 3;
    const std::vector<EntityState> records{player};
    w.set_player_present(true);
    w.set_ctrl(kCtrlMoveX, 1);
    w.upload_records(records);
    w.run_entity_ticks(150);
    EntityState p = w.read_records()[0];
    BoxCells b = box_cells(p);
    EXPECT_EQ(b.y1, 397) << "not on the step";
    EXPECT_EQ(b.x1, 540) << "not at the wall";
    EXPECT_EQ(p.st.w & ent_flag::grounded, ent_flag::grounded);
    EXPECT_EQ(p.st.y, 1);
    EXPECT_EQ(w.ctrl_float(kCtrlPlayerX), p.a.x);
    EXPECT_EQ(w.ctrl_float(kCtrlPlayerY), p.a.y);
    EXPECT_EQ(w.ctrl_float(kCtrlPlayerHp), 3.0f);
    EXPECT_EQ(w.ctrl_float(kCtrlPlayerFacing), 1.0f);

    w.set_ctrl(kCtrlMoveX, uint32_t(-1));
    w.set_ctrl(kCtrlUp, 1);
    w.run_entity_ticks(1);
    const EntityState jumped = w.read_records()[0];
    EXPECT_EQ(jumped.st.y, -1);
    EXPECT_EQ(w.ctrl_float(kCtrlPlayerFacing), -1.0f);
    EXPECT_LT(jumped.a.y, p.a.y);
    EXPECT_LT(jumped.a.w, 0.0f);
    EXPECT_EQ(jumped.st.w & ent_flag::grounded, 0);
}

// In deep water a swimmer rises until its check point leaves the surface; a
// creature that does not swim sinks to the floor.
TEST(EntityKernels, SwimmersFloatAndOthersSink) {
    EntityWorld w(kMaterials);
    w.fill(300, 400, 400, 10, "rock");
    w.fill(300, 250, 400, 150, "water");
    w.upload();
    EntityState swimmer = creature(EntityKind::walker, 400.5f, 380, ent_flag::swims);
    swimmer.ex.w = -6;
    const std::vector<EntityState> records{swimmer, creature(EntityKind::walker, 600.5f, 380)};
    w.upload_records(records);
    w.run_entity_ticks(400);
    const std::vector<EntityState> back = w.read_records();
    EXPECT_NEAR(back[0].a.y - 6, 250, 8) << "the swimmer's check point is not near the surface";
    EXPECT_EQ(box_cells(back[1]).y1, 400) << "the other creature is not on the floor";
}

// A body knocked one cell to the right: the knock-back goes into its velocity
// once, ents_prev keeps where it was, and the powder, liquid and gas its box
// now covers go to free cells beside it, while the fire stays.
TEST(EntityKernels, MovedBoxPushesPowderLiquidAndGasBesideIt) {
    EntityWorld w(kMaterials);
    w.fill(515, 308, 1, 3, "sand");   // inside the box before and after
    w.fill(517, 307, 1, 6, "water");  // the column it moves into
    w.fill(516, 311, 1, 1, "steam");
    w.fill(514, 309, 1, 1, "flame");
    const auto before = w.counts();
    w.upload();
    EntityState body = creature(EntityKind::body, 515.5f, 310);
    body.mv.w = 0;
    body.ex5.x = 0;
    body.ex11.y = 1;
    const std::vector<EntityState> records{body};
    w.upload_records(records);
    w.run_entity_ticks(1);
    w.read_back();
    const EntityState moved = w.read_records()[0];
    EXPECT_EQ(moved.a.x, 516.5f);
    EXPECT_EQ(moved.a.z, 1.0f);
    EXPECT_EQ(moved.ex11.y, 0.0f);
    const std::vector<uint32_t> prev = w.read_words(w.g.work63, 8);
    EXPECT_EQ(std::bit_cast<float>(prev[0]), 515.5f);
    EXPECT_EQ(std::bit_cast<float>(prev[1]), 310.0f);
    EXPECT_EQ(std::bit_cast<float>(prev[3]), 2.0f);
    EXPECT_EQ(prev[6], 1u);
    EXPECT_EQ(prev[7], 1u);

    EXPECT_EQ(w.counts(), before);
    const BoxCells b = box_cells(moved);
    for (const char* m : {"sand", "water", "steam"}) EXPECT_EQ(cells_of(w, b, uint32_t(w.material(m))), 0u) << m;
    EXPECT_EQ(w.material_at(514, 309), uint32_t(w.material("flame")));
}

// Bodies knocked through a pool and creatures dropped into it, over whole
// ticks: the water flows back into their boxes and is pushed out again, and
// the window keeps the count of every material.
std::vector<EntityState> bodies_in_a_pool() {
    std::vector<EntityState> r;
    for (int i = 0; i < 6; ++i) {
        EntityState b = creature(EntityKind::body, 420.5f + 12 * float(i), 298 + float(i % 3));
        b.ex11.y = i % 2 == 0 ? 2.5f : -1.5f;
        b.ex11.z = -0.5f * float(i % 3);
        b.ex5.x = 0.005f;
        r.push_back(b);
    }
    for (int i = 0; i < 4; ++i) r.push_back(creature(EntityKind::walker, 440.5f + 30 * float(i), 260 + 3 * float(i)));
    r[7].st.w = ent_flag::swims;
    r[7].ex.w = -6;
    return r;
}
void paint_pool(EntityWorld& w) {
    w.fill(399, 240, 1, 171, "rock");
    w.fill(600, 240, 1, 171, "rock");
    w.fill(399, 410, 202, 1, "rock");
    w.fill(400, 300, 200, 110, "water");
    w.fill(400, 280, 200, 20, "steam");
    w.fill(470, 400, 60, 10, "sand");
}

TEST(EntityKernels, BodiesMovingThroughWaterKeepTheWindowsMaterialCounts) {
    EntityWorld w(kMaterials);
    paint_pool(w);
    const auto before = w.counts();
    w.upload();
    const std::vector<EntityState> records = bodies_in_a_pool();
    w.upload_records(records);
    w.run_ticks(60);
    w.read_back();
    EXPECT_EQ(w.counts(), before);
    const std::vector<EntityState> back = w.read_records();
    EXPECT_GT(std::abs(back[0].a.x - records[0].a.x), 20.0f) << "the first body hardly moved";
}

TEST(EntityKernels, SameStartGivesTheSameCellsAndRecords) {
    auto run = [] {
        EntityWorld w(kMaterials);
        paint_pool(w);
        w.upload();
        w.upload_records(bodies_in_a_pool());
        w.run_ticks(40);
        w.read_back();
        const std::vector<EntityState> records = w.read_records();
        std::vector<uint8_t> bytes(records.size() * sizeof(EntityState));
        std::memcpy(bytes.data(), static_cast<const void*>(records.data()), bytes.size());
        return std::make_pair(w.cells, bytes);
    };
    const auto first = run();
    const auto second = run();
    EXPECT_TRUE(first.first == second.first) << "the cells differ";
    EXPECT_TRUE(first.second == second.second) << "the records differ";
}

}  // namespace
}  // namespace kr::test
