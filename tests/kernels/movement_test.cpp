// Cell movement (intent and apply) over whole ticks on lavapipe.
#include <algorithm>
#include <cstdlib>

#include "cell_world_fixture.h"
#include "world/arena.h"

namespace kr::test {
namespace {

// Materials with movement only: no reactions, nothing burns.
constexpr std::string_view kMovementMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" wang_color="ff808080" />
  <CellData name="sand" cell_type="liquid" liquid_sand="1" density="5" liquid_gravity="0.9" wang_color="ffd0b070" />
  <CellData name="water" cell_type="liquid" density="2" liquid_viscosity="40" wang_color="ff3060d0" />
  <CellData name="oil" cell_type="liquid" density="1" liquid_viscosity="60" wang_color="ff302010" />
  <CellData name="steam" cell_type="gas" density="0.5" wang_color="80e0e0e0" />
  <CellData name="spark" cell_type="gas" density="0.5" lifetime="10" wang_color="ffffe080" />
)";

// The materials of the built-in arena's "mix" scene, moving only.
constexpr std::string_view kArenaMaterials = R"(
  <CellData name="air" />
  <CellData name="rock_static" cell_type="solid" wang_color="ff808080" />
  <CellData name="lava" cell_type="liquid" density="6" liquid_viscosity="150" wang_color="ffff6000" />
  <CellData name="acid" cell_type="liquid" density="2.5" liquid_viscosity="20" wang_color="ff40ff40" />
  <CellData name="water" cell_type="liquid" density="2" liquid_viscosity="40" wang_color="ff3060d0" />
  <CellData name="oil" cell_type="liquid" density="1" liquid_viscosity="60" wang_color="ff302010" />
)";

// A rock vessel: floor at row floor_y, walls one cell thick, inner width w from x0.
void vessel(CellWorld& w, int x0, int inner_w, int top_y, int floor_y) {
    w.fill(x0 - 1, top_y, 1, floor_y - top_y + 1, "rock");
    w.fill(x0 + inner_w, top_y, 1, floor_y - top_y + 1, "rock");
    w.fill(x0 - 1, floor_y, inner_w + 2, 1, "rock");
}

// The highest row holding material m in column x within [y0, y1), or y1.
int surface(const CellWorld& w, int x, int y0, int y1, uint32_t m) {
    for (int y = y0; y < y1; ++y)
        if (w.material_at(x, y) == m) return y;
    return y1;
}

// Movement alone for 600 ticks leaves the count of every material unchanged.
void expect_counts_kept(void (*paint)(CellWorld&), std::string_view materials = kMovementMaterials) {
    CellWorld w(materials);
    paint(w);
    const auto before = w.counts();
    w.upload();
    w.run_movement_ticks(600);
    w.read_back();
    EXPECT_EQ(w.counts(), before);
}

TEST(CellWorld, MovementKeepsEveryMaterialCountInAVessel) {
    expect_counts_kept([](CellWorld& c) {
        vessel(c, 400, 120, 300, 460);
        c.fill(400, 320, 120, 30, "sand");
        c.fill(400, 350, 120, 30, "oil");
        c.fill(400, 380, 120, 40, "water");
        c.fill(400, 420, 120, 40, "steam");
        c.fill(300, 100, 20, 60, "water");  // falls onto the window's bottom edge
        c.fill(0, 0, 30, 30, "sand");       // starts in the window's corner
    });
}

TEST(CellWorld, MovementKeepsEveryMaterialCountInARandomMix) {
    expect_counts_kept([](CellWorld& c) {
        c.fill_random(256, 144, 512, 288, {"air", "rock", "sand", "water", "oil", "steam"}, 7);
    });
}

TEST(CellWorld, MovementKeepsEveryMaterialCountInTheMixArena) {
    expect_counts_kept([](CellWorld& c) { c.cells = build_arena(c.table, "mix"); }, kArenaMaterials);
}

TEST(CellWorld, SandColumnSettlesIntoAPile) {
    CellWorld w(kMovementMaterials);
    w.fill(300, 400, 424, 1, "rock");
    w.fill(505, 250, 14, 140, "sand");
    w.upload();
    w.run_movement_ticks(700);
    w.read_back();
    const uint32_t sand = uint32_t(w.material("sand")), air = uint32_t(w.material("air"));
    int cells_over_air = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 300; x < 724; ++x) cells_over_air += w.material_at(x, y) == sand && w.material_at(x, y + 1) == air;
    EXPECT_EQ(cells_over_air, 0);
    int peak = 400, steepest = 0;
    for (int x = 300; x < 723; ++x) {
        const int h = surface(w, x, 0, 400, sand), next = surface(w, x + 1, 0, 400, sand);
        peak = std::min(peak, h);
        steepest = std::max(steepest, std::abs(h - next));
    }
    EXPECT_LE(steepest, 3);
    EXPECT_GT(peak, 400 - 60) << "the column has not spread into a pile";
    EXPECT_EQ(w.count("sand"), size_t(14 * 140));
}

// Water poured into one arm reaches the other and levels: it needs sideways
// runs longer than one cell per pass.
TEST(CellWorld, WaterLevelsInAVessel) {
    CellWorld w(kMovementMaterials);
    // A U: floor, two walls, rounded inner corners; water poured into the left arm.
    vessel(w, 460, 80, 250, 420);
    for (int k = 0; k < 6; ++k) {
        w.fill(460, 419 - k, 6 - k, 1, "rock");
        w.fill(540 - 6 + k, 419 - k, 6 - k, 1, "rock");
    }
    w.fill(462, 260, 16, 90, "water");
    w.upload();
    w.run_movement_ticks(900);
    w.read_back();
    const uint32_t water = uint32_t(w.material("water"));
    const int left = surface(w, 468, 0, 420, water), right = surface(w, 532, 0, 420, water);
    EXPECT_LT(left, 420);
    EXPECT_LT(right, 420);
    EXPECT_LE(std::abs(left - right), 2) << "left arm at row " << left << ", right arm at row " << right;
}

TEST(CellWorld, OilFloatsOnWater) {
    CellWorld w(kMovementMaterials);
    vessel(w, 450, 120, 300, 440);
    w.fill_random(450, 340, 120, 100, {"oil", "water"}, 3);
    w.upload();
    w.run_movement_ticks(600);
    w.read_back();
    const uint32_t oil = uint32_t(w.material("oil")), water = uint32_t(w.material("water"));
    // Under any oil cell of a column there is no water above it.
    int oil_under_water = 0;
    for (int x = 450; x < 570; ++x) {
        bool water_seen = false;
        for (int y = 300; y < 440; ++y) {
            water_seen |= w.material_at(x, y) == water;
            oil_under_water += water_seen && w.material_at(x, y) == oil;
        }
    }
    EXPECT_EQ(oil_under_water, 0);
}

TEST(CellWorld, SteamGathersUnderACeiling) {
    CellWorld w(kMovementMaterials);
    // A closed rock box; the steam starts on its floor.
    vessel(w, 400, 100, 200, 400);
    w.fill(399, 200, 102, 1, "rock");
    w.fill(400, 370, 100, 30, "steam");
    w.upload();
    w.run_movement_ticks(600);
    w.read_back();
    const uint32_t steam = uint32_t(w.material("steam"));
    size_t high = 0;
    for (int y = 201; y < 201 + 30 + 6; ++y)
        for (int x = 400; x < 500; ++x) high += w.material_at(x, y) == steam;
    EXPECT_GE(high, size_t(100 * 30 * 9 / 10));
    EXPECT_EQ(w.count("steam"), size_t(100 * 30));
}

TEST(CellWorld, ShortLivedCellsEndAfterTheirLifetime) {
    // The lifetime counts speed steps: 10 steps are 10 ticks at speed 1, 5 at
    // speed 2. Whole ticks, so the recording's own pass order is used.
    struct Case {
        int speed, alive_ticks;
    };
    CellWorld w(kMovementMaterials);
    for (const Case c : {Case{1, 9}, Case{2, 4}}) {
        SCOPED_TRACE(c.speed);
        std::fill(w.cells.begin(), w.cells.end(), 0u);
        w.fill(500, 300, 20, 20, "spark");
        w.upload();
        w.speed = c.speed;
        w.run_ticks(c.alive_ticks);
        w.read_back();
        EXPECT_EQ(w.count("spark"), size_t(400));
        w.run_ticks(1);
        w.read_back();
        EXPECT_EQ(w.count("spark"), size_t(0));
        EXPECT_EQ(w.count("air"), size_t(CellWorld::W) * CellWorld::H);
    }
}

TEST(CellWorld, SameStartAndSeedGiveTheSameCells) {
    auto run = [](int seed) {
        CellWorld w(kMovementMaterials);
        w.fill_random(300, 150, 400, 250, {"air", "air", "rock", "sand", "water", "oil", "steam"}, 11);
        w.pc.seed = seed;
        w.upload();
        w.run_movement_ticks(300);
        w.read_back();
        return w.cells;
    };
    const std::vector<uint32_t> first = run(5);
    EXPECT_TRUE(first == run(5));
    EXPECT_FALSE(first == run(6)) << "the seed does not reach the movement";
}

}  // namespace
}  // namespace kr::test
