// Reaction blobs through whole ticks: the disc a fired reaction turns into its
// output, restricted to the input material or not, the lonely-pixel rule, and
// the same result on every run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cell_world_fixture.h"

namespace kr::test {
namespace {

// spark and fuse meet once; the spark's side of the reaction carries the blob.
std::string blob_materials(const std::string& blob_attrs) {
    return "<CellData name=\"air\"/>"
           "<CellData name=\"rock_static\" cell_type=\"solid\"/>"
           "<CellData name=\"spark\" cell_type=\"solid\"/>"
           "<CellData name=\"fuse\" cell_type=\"solid\"/>"
           "<CellData name=\"moss\" cell_type=\"solid\"/>"
           "<CellData name=\"glass\" cell_type=\"solid\"/>"
           "<Reaction probability=\"100\" input_cell1=\"spark\" input_cell2=\"fuse\""
           " output_cell1=\"glass\" output_cell2=\"rock_static\" " +
           blob_attrs + "/>";
}

// A field of moss with sparks inside and outside the radius-3 disc around
// the spark beside the fuse at (201, 200); none of them touches the fuse.
void moss_field(CellWorld& w) {
    w.fill(0, 0, 1024, 576, "rock_static");
    w.fill(190, 190, 21, 21, "moss");
    const int sparks[][2] = {{198, 200}, {200, 197}, {203, 202}, {202, 203}, {196, 200}, {200, 204}, {197, 202}};
    for (const auto& s : sparks) w.fill(s[0], s[1], 1, 1, "spark");
    w.fill(200, 200, 1, 1, "spark");
    w.fill(201, 200, 1, 1, "fuse");
    w.upload();
}

TEST(CellWorld, RestrictedBlobTurnsOnlyTheInputMaterialOfItsDisc) {
    CellWorld w(blob_materials("blob_radius1=\"3\""));
    moss_field(w);
    const std::vector<uint32_t> before = w.cells;
    w.run_ticks(2);
    w.read_back();
    const int spark = w.material("spark"), glass = w.material("glass");
    for (int y = 185; y < 215; ++y)
        for (int x = 185; x < 215; ++x) {
            const int dx = x - 200, dy = y - 200;
            const int was = int(before[size_t(y) * 1024 + x] & 0xFFFF), now = int(w.material_at(x, y));
            if (x == 201 && y == 200) continue;  // the fuse's own output
            if (dx * dx + dy * dy <= 9 && was == spark)
                EXPECT_EQ(now, glass) << x << "," << y;
            else
                EXPECT_EQ(now, was) << x << "," << y;
        }
}

TEST(CellWorld, UnrestrictedBlobTurnsEveryCellThatIsNotStatic) {
    CellWorld w(
        "<CellData name=\"air\"/>"
        "<CellData name=\"rock_static\" cell_type=\"solid\"/>"
        "<CellData name=\"spark\" cell_type=\"solid\"/>"
        "<CellData name=\"fuse\" cell_type=\"solid\"/>"
        "<CellData name=\"glass\" cell_type=\"solid\"/>"
        "<Reaction probability=\"100\" input_cell1=\"spark\" input_cell2=\"fuse\" output_cell1=\"glass\""
        " output_cell2=\"fuse\" blob_radius1=\"4\" blob_restrict_to_input_material1=\"0\"/>");
    w.fill(0, 0, 1024, 576, "air");
    w.fill(196, 196, 9, 4, "rock_static");
    w.fill(200, 200, 1, 1, "spark");
    w.fill(201, 200, 1, 1, "fuse");
    w.upload();
    w.run_ticks(1);
    w.read_back();
    const int glass = w.material("glass"), rock = w.material("rock_static");
    size_t air_in_disc = 0;
    for (int y = 196; y <= 204; ++y)
        for (int x = 196; x <= 204; ++x) {
            const int dx = x - 200, dy = y - 200;
            if (dx * dx + dy * dy > 16 || (x == 201 && y == 200)) continue;
            air_in_disc += y >= 200;
            EXPECT_EQ(int(w.material_at(x, y)), y < 200 ? rock : glass) << x << "," << y;
        }
    EXPECT_EQ(w.count("glass"), air_in_disc) << "the air of the disc and the spark, not the static rock above";
}

TEST(CellWorld, LonelyBlobCellsBecomeAir) {
    // A radius-1 blob in a checkerboard of moss and rock: its output cells
    // with an output neighbour left or right stay, the others go.
    CellWorld w(blob_materials("blob_radius1=\"1\" destroy_horizontally_lonely_pixels=\"1\""));
    w.fill(0, 0, 1024, 576, "rock_static");
    w.fill(200, 200, 1, 1, "spark");
    w.fill(201, 200, 1, 1, "fuse");
    w.fill(199, 200, 1, 1, "spark");  // a second spark left of the first: a pair of outputs
    w.fill(200, 199, 1, 1, "spark");  // alone in its row of the disc
    w.upload();
    w.run_ticks(1);
    w.read_back();
    EXPECT_EQ(int(w.material_at(200, 200)), w.material("glass"));
    EXPECT_EQ(int(w.material_at(199, 200)), w.material("glass"));
    EXPECT_EQ(int(w.material_at(200, 199)), 0) << "no glass beside it in its row";
}

TEST(CellWorld, BlobReactionsGiveTheSameCellsOnEveryRun) {
    const std::string mats =
        "<CellData name=\"air\"/>"
        "<CellData name=\"rock_static\" cell_type=\"solid\"/>"
        "<CellData name=\"sand\" cell_type=\"liquid\" liquid_sand=\"1\" density=\"4\"/>"
        "<CellData name=\"water\" cell_type=\"liquid\" density=\"1\"/>"
        "<CellData name=\"mud\" cell_type=\"liquid\" liquid_sand=\"1\" density=\"3\"/>"
        "<Reaction probability=\"2\" input_cell1=\"water\" input_cell2=\"sand\" output_cell1=\"mud\""
        " output_cell2=\"sand\" blob_radius1=\"5\" blob_restrict_to_input_material1=\"0\""
        " destroy_horizontally_lonely_pixels=\"1\"/>";
    std::vector<uint32_t> first;
    for (int run = 0; run < 2; ++run) {
        CellWorld w(mats);
        w.fill(100, 400, 300, 4, "rock_static");
        w.fill_random(100, 200, 300, 200, {"sand", "water", "air"}, 7);
        w.upload();
        w.run_ticks(300);
        w.read_back();
        if (run == 0) {
            EXPECT_GT(w.count("mud"), 100u);
            first = w.cells;
        } else {
            EXPECT_EQ(w.cells, first);
        }
    }
}

}  // namespace
}  // namespace kr::test
