// The player's cape: its parameters from the player's files, the verlet
// grid hanging from the root, its rebuild after a teleport, the raster of a
// small cloth and a root that is not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/entity_test_support.h"
#include "gpu/hand_pool.h"
#include "ui/player_cape.h"

namespace kr::test {
namespace {

// Follows the cape from its files to the pool: load_player_cape_params fills a CapeCloth,
// step_cape moves its points, raster_cape draws them into 32 x 32 texels, and update_player_cape
// does the work of a whole frame. Points are stored row by row, width to a row, and row 0 hangs on
// the root. The archive built here nests the component on purpose: the player's file names a base,
// whose child entity takes the VerletPhysicsComponent from a further base file.
std::map<std::string, std::string> cape_files(const std::string& verlet) {
    return {
        {"data/entities/player.xml", R"(<Entity><Base file="data/entities/player_base.xml"/></Entity>)"},
        {"data/entities/player_base.xml",
         R"(<Entity><Entity name="cape"><Base file="data/entities/verlet_chains/kr_cape.xml"/></Entity></Entity>)"},
        {"data/entities/verlet_chains/kr_cape.xml", "<Entity><VerletPhysicsComponent " + verlet + "/></Entity>"},
    };
}

// The archive and the definition cache end with this call, so the returned cloth has to stand on
// its own. EXPECT_TRUE is used because a fatal gtest assertion cannot appear in a function that
// returns a value.
CapeCloth loaded(const std::string& verlet) {
    const std::unique_ptr<Wak> wak = make_archive(cape_files(verlet));
    EntityDefCache defs(wak.get());
    CapeCloth cape;
    EXPECT_TRUE(load_player_cape_params(cape, *wak, defs, "data/entities/player.xml"));
    return cape;
}

TEST(PlayerCape, ParametersComeFromTheVerletComponentOfABaseFile) {
    const CapeCloth big = loaded(R"(num_points="300" width="10" cloth_color="0" cloth_color_edge="4278255360")");
    // The points are limited to 160 and then divided by the width: 160 / 10 = 16 rows.
    EXPECT_EQ(big.rows, 16) << "300 points are 160";
    EXPECT_EQ(big.width, 10);
    // A cloth_color of 0 is replaced by this opaque colour, while the edge colour 4278255360,
    // which is 0xff00ff00, is kept as given.
    EXPECT_EQ(big.cloth, 0xff7f5476u);
    EXPECT_EQ(big.edge, 4278255360u);
    const CapeCloth plain = loaded(R"(constrain_stretching="1" collide_with_cells="0")");
    EXPECT_EQ(plain.rows, 15);
    EXPECT_TRUE(plain.constrain);
    EXPECT_FALSE(plain.collide);
    const std::unique_ptr<Wak> none = make_archive({{"data/entities/player.xml", "<Entity/>"}});
    EntityDefCache defs(none.get());
    CapeCloth cape;
    EXPECT_FALSE(load_player_cape_params(cape, *none, defs, "data/entities/player.xml"));
    EXPECT_FALSE(cape.initialised);
}

TEST(PlayerCape, RowZeroStaysOnTheRootAndATeleportRebuilds) {
    CapeCloth cape;
    // The parameters are set by hand instead of being loaded. The point vectors start empty and
    // the first step_cape call lays them out.
    cape.initialised = true;
    cape.width = 4, cape.rows = 5;
    // A fixed seed makes the run repeatable.
    std::mt19937 rng(3);
    const auto floor_at = [](int, int y) { return y >= 110; };
    for (int step = 0; step < 40; ++step) {
        // The root walks from x 100 to 106 and drops back by 6 every seventh step, so row 0 is
        // tested against small jumps too.
        const float rx = 100 + float(step % 7), ry = 100;
        step_cape(cape, rx, ry, floor_at, rng);
        for (int i = 0; i < cape.width; ++i) {
            ASSERT_FLOAT_EQ(cape.x[size_t(i)], rx) << step;
            ASSERT_FLOAT_EQ(cape.y[size_t(i)], ry) << step;
        }
    }
    // Cells are solid from y 110, ten below the root. Half a cell of overlap is tolerated.
    for (float y : cape.y) EXPECT_LT(y, 110.5f) << "the floor holds the cloth";
    // The last step left the root at x 104, so this is a jump of 196 cells. Dragging the old
    // points along would leave them far from x 300.
    step_cape(cape, 300, 100, floor_at, rng);
    for (size_t i = 0; i < cape.x.size(); ++i) EXPECT_LT(std::abs(cape.x[i] - 300), 8) << "laid out at the new root";
    for (float m : cape.mass) {
        EXPECT_GE(m, 0.1f);
        EXPECT_LT(m, 0.2f);
    }
}

TEST(PlayerCape, ATriangleFillsItsTexelsAndTheEdgesAreDrawn) {
    CapeCloth cape;
    cape.width = 2, cape.rows = 2;
    cape.cloth = 0xff112233u, cape.edge = 0xff445566u;
    // A 4 x 4 square whose top-left corner is at texel (16, 16).
    cape.x = {100, 104, 100, 104};
    cape.y = {100, 100, 104, 104};
    // The texels start as 7, so a 0 outside the cloth proves that the raster clears them.
    std::vector<uint32_t> texels(32 * 32, 7);
    raster_cape(cape, 100, 100, texels);
    const auto at = [&](int x, int y) { return texels[size_t(y * 32 + x)]; };
    EXPECT_EQ(at(18, 18), 0xff332211u) << "inside, red and blue exchanged";
    EXPECT_EQ(at(16, 18), 0xff665544u) << "the first column's edge";
    // World x 104 is 4 past the root, which sits at texel 16, so the last column falls on texel
    // 20.
    EXPECT_EQ(at(20, 18), 0xff665544u) << "the last column's edge";
    EXPECT_EQ(at(18, 20), 0xff665544u) << "the last row's edge";
    EXPECT_EQ(at(10, 10), 0u) << "cleared";
    EXPECT_EQ(at(22, 22), 0u);
}

TEST(PlayerCape, ARootThatIsNotFiniteDrawsNothingAndTheCapeReturnsLater) {
    const std::unique_ptr<Wak> wak = make_archive(cape_files(R"(num_points="20" width="4")"));
    EntityDefCache defs(wak.get());
    EntityRuntime world(wak.get(), nullptr);
    SpriteHotspots hotspots(wak.get());
    const int player = world.create_entity("player");
    world.find_entity(player)->gpu_slot = 0;
    world.find_component(world.add_component(player, "HotspotComponent", {{"offset.y", "-2"}}))->tags.insert("cape_root");
    std::vector<EntityState> records(1);
    records[0].a.x = 50, records[0].a.y = 60;
    std::vector<uint32_t> pool(hand_pool::npc_records + 200);
    std::mt19937 rng(1);
    CapeCloth cape;
    CapeFrame f{.wak = wak.get(), .defs = &defs, .world = &world, .hotspots = &hotspots, .at = {}, .player = player,
                .player_file = "data/entities/player.xml", .record = records.data(), .rng = &rng, .pool = pool};
    f.at.reads.entities = reinterpret_cast<const uint8_t*>(records.data());
    f.at.reads.entity_slots = 1;
    update_player_cape(cape, f);
    EXPECT_TRUE(cape.initialised);
    EXPECT_EQ(pool[hand_pool::cape_present], 1u);
    float origin[2];
    std::memcpy(origin, &pool[hand_pool::cape_origin], sizeof origin);
    // The origin is relative to the player's record: the root's offset (0, -2) less 16 texels on
    // both axes gives (-16, -18). The record's own position of (50, 60) does not enter.
    EXPECT_FLOAT_EQ(origin[0], -16);
    EXPECT_FLOAT_EQ(origin[1], -18);
    records[0].a.y = std::numeric_limits<float>::quiet_NaN();
    update_player_cape(cape, f);
    EXPECT_EQ(pool[hand_pool::cape_present], 0u);
    // The points are dropped, not just hidden. A NaN kept in the cloth would spread through later
    // steps, while an empty cloth is laid out again from the next finite root.
    EXPECT_TRUE(cape.x.empty());
    records[0].a.y = 200;
    update_player_cape(cape, f);
    EXPECT_EQ(pool[hand_pool::cape_present], 1u);
    // 200 plus the hotspot's offset of -2.
    EXPECT_FLOAT_EQ(cape.y[0], 198) << "laid out at the new root";
}

}  // namespace
}  // namespace kr::test
