/*
 * Runs run_loose_ground on a small prepared window and checks how range patterns in collapse image
 * names are resolved. Ground owns the cells, records, picture and random generator and hands the
 * code under test pointers and callbacks into them. A test therefore sets the picture first, calls
 * run() and then reads cells and bodies.
 */
#include <gtest/gtest.h>

#include <vector>

#include "behaviours/loose_ground.h"
#include "data/material_gpu.h"
#include "data/material_table.h"

namespace kr {
namespace {

TEST(LooseGround, CollapseRangesPickInsideOrStay) {
    std::mt19937 rng(3);
    struct Case {
        const char* text;
        const char* expected;
    };
    // 2-2 leaves a single possible pick, so the result is fixed. A reversed, non-numeric or
    // unclosed range returns the text unchanged.
    for (const Case c : {Case{"data/c_$[2-2].png", "data/c_2.png"}, Case{"data/c_$[3-1].png", "data/c_$[3-1].png"},
                         Case{"data/c_$[x].png", "data/c_$[x].png"}, Case{"data/c_$[1-2.png", "data/c_$[1-2.png"}})
        EXPECT_EQ(expand_collapse_range(c.text, rng), c.expected) << c.text;
    for (int i = 0; i < 20; ++i) {
        const std::string picked = expand_collapse_range("$[1-3]", rng);
        EXPECT_TRUE(picked == "1" || picked == "2" || picked == "3") << picked;
    }
}

// Air and a breakable rock; the window is rock above row 300, the entity stands under that ceiling.
struct Ground {
    MaterialTable materials;
    std::vector<uint32_t> records = std::vector<uint32_t>(2 * kMaterialRecordWords, 0);
    std::vector<uint32_t> cells = std::vector<uint32_t>(1024 * 576, 0);
    LooseWindow window;
    std::mt19937 rng{1};
    Image picture;
    int bodies = 0;
    LooseGroundServices s;

    Ground() {
        materials.materials.resize(2);
        materials.materials[1].name = "rock";
        materials.materials[1].index = 1;
        // Each material takes kMaterialRecordWords words, so this is word 1 of material 1, the
        // rock.
        records[kMaterialRecordWords + 1] = kMatKindStatic;
        // 300 rows of 1024 cells fill rows 0 to 299, which makes row 299 the lowest rock.
        for (size_t i = 0; i < 300 * 1024; ++i) cells[i] = 1;
        window = {cells.data(), 0, 0, &materials, records};
        // The callbacks capture this and the window points into cells and materials, so a Ground
        // must not be copied or moved.
        s.set_window_cell = [this](int i, uint32_t word) { cells[size_t(i)] = word; };
        s.collapse_image = [this](const std::string&) -> const Image& { return picture; };
        s.make_chunk_body = [this](const LooseChunk&) { return ++bodies; };
        s.rng = &rng;
        s.script_log = true;
    }
    // A chunk straight up from (500, 310).
    double run() {
        LooseGroundFields f;
        f.chunk_probability = 1;
        f.chunk_max_angle = 0;
        // The ceiling is about 11 cells above the start at 310.5, well within this reach.
        f.max_distance = 40;
        f.collapse_images = "data/props_gfx/collapse.png";
        return run_loose_ground(window, f, 500.5, 310.5, 7, s);
    }
};

Image picture(int w, int h, std::vector<int> opaque) {
    Image im{w, h, std::vector<uint32_t>(size_t(w) * h, 0)};
    for (const int i : opaque) im.pixels[size_t(i)] = 0xFFFFFFFFu;
    return im;
}

TEST(LooseGround, PictureWiderThan64IsRefusedWithItsLine) {
    Ground g;
    g.picture = picture(65, 10, {0, 1, 2});
    testing::internal::CaptureStdout();
    EXPECT_EQ(g.run(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "loose ground: image data/props_gfx/collapse.png 65x10 not usable\n");
    EXPECT_EQ(g.bodies, 0);
}

TEST(LooseGround, OneCellChunkLeavesAirButNoBody) {
    Ground g;
    // Index 4 of a 3 x 3 picture is row 1, column 1.
    g.picture = picture(3, 3, {4});  // the centre only
    EXPECT_EQ(g.run(), 0);
    EXPECT_EQ(g.bodies, 0);
    EXPECT_EQ(g.cells[size_t(299) * 1024 + 500], 0u);  // the hit cell under the centre is air now

    Ground wide;
    // Centred on (500, 299) the picture covers rows 298 to 300. Row 300 is already air, so two
    // rows of three rock cells give the 6 in the log line.
    wide.picture = picture(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    testing::internal::CaptureStdout();
    EXPECT_EQ(wide.run(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(wide.bodies, 1);
    EXPECT_NE(out.find("loose ground 7: chunk data/props_gfx/collapse.png of 6 cells at (500, 299) slot 1"),
              std::string::npos)
        << out;
}

}  // namespace
}  // namespace kr
