// Reactions of the react kernel through whole ticks: table pairs with their
// probability, directions, third inputs, outputs and entity requests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cell_world_fixture.h"

namespace kr::test {
namespace {

std::string water_lava_materials(const char* probability) {
    return std::string(
               "<CellData name=\"air\"/>"
               "<CellData name=\"rock_static\" cell_type=\"solid\"/>"
               "<CellData name=\"rock\" cell_type=\"solid\"/>"
               "<CellData name=\"water\" cell_type=\"liquid\" density=\"1\"/>"
               "<CellData name=\"lava\" cell_type=\"liquid\" density=\"3\"/>"
               "<CellData name=\"steam\" cell_type=\"gas\" density=\"0.2\"/>"
               "<Reaction probability=\"") +
           probability + "\" input_cell1=\"water\" input_cell2=\"lava\" output_cell1=\"steam\" output_cell2=\"rock\"/>";
}

// A rock basin with a layer of lava under a layer of water.
void basin(CellWorld& w) {
    w.fill(100, 120, 42, 2, "rock_static");
    w.fill(100, 90, 2, 30, "rock_static");
    w.fill(140, 90, 2, 30, "rock_static");
    w.fill(102, 114, 38, 6, "lava");
    w.fill(102, 108, 38, 6, "water");
    w.upload();
}

TEST(CellWorld, WaterAndLavaReactAtTheirContact) {
    CellWorld w(water_lava_materials("80"));
    basin(w);
    w.run_ticks(4);
    w.read_back();
    EXPECT_GT(w.count("rock"), 20u) << "one contact row of 38 pairs, four steps at 80 percent";
    EXPECT_GT(w.count("steam"), 20u);
    EXPECT_EQ(w.count("rock") + w.count("lava"), 38u * 6) << "each lava cell reacts into exactly one rock cell";
    // Rock forms where the two met, not inside the lava.
    const int rock = w.material("rock");
    for (int y = 90; y < 122; ++y)
        for (int x = 102; x < 140; ++x)
            if (int(w.material_at(x, y)) == rock) {
                EXPECT_TRUE(y >= 112 && y <= 116) << "rock at " << x << "," << y;
            }
}

TEST(CellWorld, ReactionOfProbabilityZeroNeverFires) {
    CellWorld w(water_lava_materials("0"));
    basin(w);
    w.run_ticks(20);
    w.read_back();
    EXPECT_EQ(w.count("rock"), 0u);
    EXPECT_EQ(w.count("steam"), 0u);
    EXPECT_EQ(w.count("water"), 38u * 6);
    EXPECT_EQ(w.count("lava"), 38u * 6);
}

// Static solids keep their places, so each scene holds one known pair.
TEST(CellWorld, ReactionsFollowDirectionThirdInputAndEntity) {
    CellWorld w(
        "<CellData name=\"air\"/>"
        "<CellData name=\"rock_static\" cell_type=\"solid\"/>"
        "<CellData name=\"seed\" cell_type=\"solid\"/>"
        "<CellData name=\"bud\" cell_type=\"solid\"/>"
        "<CellData name=\"leaf\" cell_type=\"solid\"/>"
        "<CellData name=\"salt\" cell_type=\"solid\"/>"
        "<CellData name=\"ice\" cell_type=\"solid\"/>"
        "<CellData name=\"brine\" cell_type=\"solid\"/>"
        "<CellData name=\"crystal\" cell_type=\"solid\"/>"
        // bud grows from a seed only when the bud lies on top of it
        "<Reaction probability=\"100\" direction=\"top\" input_cell1=\"seed\" input_cell2=\"bud\""
        " output_cell1=\"seed\" output_cell2=\"leaf\" entity=\"data/entities/sprout.xml\"/>"
        // salt melts ice only with air beside the pair, which becomes crystal
        "<Reaction probability=\"100\" input_cell1=\"salt\" input_cell2=\"ice\" input_cell3=\"air\""
        " output_cell1=\"salt\" output_cell2=\"brine\" output_cell3=\"crystal\"/>");
    w.fill(0, 0, 1024, 576, "rock_static");
    struct Placed {
        int x, y;
        const char* first;  // at (x, y)
        int dx, dy;         // the second cell's offset
        const char* second;
    };
    const Placed scenes[] = {
        {100, 100, "seed", 0, -1, "bud"},  // bud above: grows
        {110, 100, "seed", 0, 1, "bud"},   // bud below: stays
        {120, 100, "seed", 1, 0, "bud"},   // bud beside: stays
        {130, 100, "salt", 1, 0, "ice"},   // air under the pair: melts
        {140, 100, "salt", 1, 0, "ice"},   // sealed in rock: stays
    };
    for (const Placed& p : scenes) {
        w.fill(p.x, p.y, 1, 1, p.first);
        w.fill(p.x + p.dx, p.y + p.dy, 1, 1, p.second);
    }
    w.fill(130, 101, 2, 1, "air");
    w.upload();
    w.run_ticks(8);
    w.read_back();

    EXPECT_EQ(int(w.material_at(100, 99)), w.material("leaf"));
    EXPECT_EQ(int(w.material_at(110, 101)), w.material("bud"));
    EXPECT_EQ(int(w.material_at(121, 100)), w.material("bud"));
    EXPECT_EQ(w.count("leaf"), 1u);
    EXPECT_EQ(int(w.material_at(131, 100)), w.material("brine"));
    EXPECT_EQ(w.count("crystal"), 1u) << "one of the two air cells becomes the third output";
    EXPECT_EQ(int(w.material_at(141, 100)), w.material("ice"));

    // The sprout request: the world cell of the seed and the entity file + 1.
    const auto* ctrl = static_cast<const int32_t*>(w.mapped.ctrlPtr);
    ASSERT_EQ(ctrl[1064], 1);
    EXPECT_EQ(ctrl[1068], w.pc.view_x + 100);
    EXPECT_EQ(ctrl[1069], w.pc.view_y + 100);
    ASSERT_EQ(w.reactions.entity_files.size(), 1u);
    EXPECT_EQ(ctrl[1070], 1);
}

// Temperature transitions from their words: a cold cell beside its frozen
// form freezes, a frozen cell beside heat melts back by the reverse link.
TEST(CellWorld, TemperatureTransitionsFreezeAndMelt) {
    CellWorld w(
        "<CellData name=\"air\"/>"
        "<CellData name=\"rock_static\" cell_type=\"solid\"/>"
        "<CellData name=\"ice\" cell_type=\"solid\" warmth_melts_chance_rev=\"1\"/>"
        "<CellData name=\"pond\" cell_type=\"solid\" cold_freezes_to_material=\"ice\""
        " cold_freezes_chance_rev=\"1\"/>"
        "<CellData name=\"ember_static\" cell_type=\"solid\" tags=\"[hot]\"/>");
    w.fill(0, 0, 1024, 576, "rock_static");
    struct Case {
        int x;
        const char* cell;
        const char* beside;  // at x + 1, or null for rock
        const char* becomes;
    } cases[] = {
        {100, "pond", "ice", "ice"},
        {110, "pond", nullptr, "pond"},
        {120, "ice", "ember_static", "pond"},
        {130, "ice", nullptr, "ice"},
    };
    for (const Case& c : cases) {
        w.fill(c.x, 100, 1, 1, c.cell);
        if (c.beside) w.fill(c.x + 1, 100, 1, 1, c.beside);
    }
    w.upload();
    w.run_ticks(6);
    w.read_back();
    for (const Case& c : cases)
        EXPECT_EQ(int(w.material_at(c.x, 100)), w.material(c.becomes))
            << c.cell << " beside " << (c.beside ? c.beside : "rock");
}

}  // namespace
}  // namespace kr::test
