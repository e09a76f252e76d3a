/*
 * Lays body images and whole bodies over the cell window and checks which cells they fill, which
 * shade each cell gets, and how body pixels crack and are shed. A case runs the probe, the writer
 * or the crack calls, then reads back the cell words, the store map, the atlas and the pending
 * removals. The fixtures hand out raw pointers and callbacks into their own members, so a fixture
 * must outlive what it hands out. Shedding works from the crack sets, so a pixel has to be cracked
 * first.
 */
#include "physics/body_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "physics/body_damage/body_world.h"

namespace kr {
namespace {

// A body world with the cell probe and writer over its window, and a body image placed by the cases.
struct Cells : test::BodyWorld {
    int stone = material("stone", 0xff646464u, kMatKindStatic);
    int wood = material("wood", 0xff804020u, kMatKindStatic);
    std::map<std::pair<int, int>, int32_t> store;  // what the writes put into the world store

    BodyCellProbe probe() const { return BodyCellProbe{cells.data(), cells_x, cells_y}; }
    // The writer fills the same cells array that the probe reads, and its callback records each
    // word meant for the world store under its cell.
    BodyCellWriter writer() {
        BodyCellWriter w;
        w.material_records = records;
        w.cells = cells.data();
        w.cells_x = cells_x;
        w.cells_y = cells_y;
        w.store_cell = [this](int x, int y, int32_t word) { store[{x, y}] = word; };
        return w;
    }
    int write(const BodyImageCells& image) {
        BodyCellWriter w = writer();
        write_body_cells(image, probe(), w);
        return w.written;
    }
};

// Only the pointer to the pixels is kept, so the vector must live as long as the image. Both
// materials are set alike, so no case depends on which of the two a pixel takes.
BodyImageCells image_of(const std::vector<uint32_t>& pixels, int w, int h, double x, double y, double angle,
                        int material) {
    BodyImageCells image;
    image.pixels = pixels.data();
    image.width = w;
    image.height = h;
    image.x = x;
    image.y = y;
    image.angle = angle;
    image.material_a = material;
    image.material_b = material;
    return image;
}

TEST(BodyWorldCells, AtAngleZeroOneCellPerOpaquePixelOverEmptyCells) {
    Cells c;
    // 3 x 2 with one clear and one half-transparent pixel (alpha 127 is clear, 128 opaque).
    const std::vector<uint32_t> px = {0xff804020u, 0x7f804020u, 0x80804020u, 0xff804020u, 0x00000000u, 0xff804020u};
    c.cell(51, 61) = uint32_t(c.stone);  // under the pixel (1, 1), which is clear anyway
    c.cell(52, 61) = uint32_t(c.stone);  // under the opaque pixel (2, 1): kept
    // Pixels (0, 0), (2, 0), (0, 1) and (2, 1) are opaque; the last lies over stone, which leaves
    // three writes.
    EXPECT_EQ(c.write(image_of(px, 3, 2, 50, 60, 0, c.wood)), 3);
    EXPECT_EQ(c.cell(50, 60) & 0xffffu, uint32_t(c.wood));
    EXPECT_EQ(c.cell(51, 60), 0u);
    EXPECT_EQ(c.cell(52, 60) & 0xffffu, uint32_t(c.wood));
    EXPECT_EQ(c.cell(50, 61) & 0xffffu, uint32_t(c.wood));
    EXPECT_EQ(c.cell(52, 61), uint32_t(c.stone));
    EXPECT_EQ(c.store.size(), 3u);
    EXPECT_EQ(c.store.at({50, 60}), int32_t(c.cell(50, 60)));
}

TEST(BodyWorldCells, ASmallAngleLeavesNoGapsInARow) {
    for (const double angle : {0.03, 0.08, 0.2, -0.08, -0.35}) {
        Cells c;
        const std::vector<uint32_t> px(size_t(60) * 6, 0xff804020u);
        c.write(image_of(px, 60, 6, 300, 200, angle, c.wood));
        for (int y = 150; y < 260; ++y) {
            std::vector<int> xs;
            for (int x = 200; x < 400; ++x)
                if ((c.cell(x, y) & 0xffffu) != 0) xs.push_back(x);
            // Neighbouring filled columns must differ by exactly 1; a row the strip misses has an
            // empty list and passes.
            for (size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i] - xs[i - 1], 1) << angle << " row " << y;
        }
    }
}

TEST(BodyWorldCells, TheShadeMatchesThePixelToTheMaterialsColour) {
    Cells c;
    const int grey = c.material("grey", 0xff646464u, kMatKindStatic);  // 100 in every channel
    const int black = c.material("black", 0xff000000u, kMatKindStatic);
    struct Case {
        int material;
        uint32_t colour;
        uint32_t shade;
    };
    // Against grey's 100 a pixel of 109 already gives the top shade and 91 the bottom one, while
    // 112 stays at 255. Against black the coloured pixel gets 128, the same shade as an exact
    // match.
    for (const Case k : {Case{grey, 0xff646464u, 128}, Case{grey, 0xff6d6d6du, 255}, Case{grey, 0xff5b5b5bu, 0},
                         Case{grey, 0xff707070u, 255}, Case{black, 0xff123456u, 128}}) {
        EXPECT_EQ(matched_shade(c.records, k.material, k.colour), k.shade) << std::hex << k.colour;
        BodyCellWriter w = c.writer();
        write_cell_by_colour(w, 10, 10, k.material, k.colour);
        EXPECT_EQ(c.cell(10, 10), uint32_t(k.material) | k.shade << 16);
        EXPECT_EQ(w.written, 1);
    }
}

TEST(BodyWorldCells, APixelOverAnAbsentChunkSetsTheProbeFlag) {
    Cells c;
    const std::vector<uint32_t> px(16, 0xff804020u);
    BodyCellProbe beyond;  // no window: every cell comes from the store, which holds x below 2000
    beyond.stored_cell = [](int x, int) { return x < 2000 ? 0 : kAbsentCell; };
    // The image is 4 wide: from 1990 it ends at 1993, but from 1998 it also covers 2000 and 2001,
    // which the store reports absent. Absent cells set unloaded and not occupied.
    for (const auto& [x, unloaded] : {std::pair{1990.0, false}, std::pair{1998.0, true}}) {
        BodyCellProbeResult r;
        probe_body_cells(image_of(px, 4, 4, x, 100, 0, c.wood), beyond, r);
        EXPECT_EQ(r.unloaded, unloaded) << x;
        EXPECT_FALSE(r.occupied);
    }
    BodyCellProbeResult r;
    c.cell(101, 101) = uint32_t(c.stone);
    probe_body_cells(image_of(px, 4, 4, 100, 100, 0, c.wood), c.probe(), r);
    EXPECT_TRUE(r.occupied);
    EXPECT_FALSE(r.unloaded);
}

// A crack context over the body world's bodies.
struct Cracks : Cells {
    std::map<int, std::set<int>> body_cracks;
    std::vector<std::pair<uint64_t, uint32_t>> atlas_writes;
    int glass = material("glass", 0xffc0c0ffu, kMatKindStatic, {{"crackability", "50"}});
    CrackContext context() {
        CrackContext k;
        k.bodies = &table;
        k.ents = ents;
        k.body_tables = &tables;
        k.materials = &materials;
        k.entity_table = &entities;
        k.body_cracks = &body_cracks;
        k.write_atlas_word = [this](uint64_t byte, uint32_t word) { atlas_writes.emplace_back(byte, word); };
        k.removals = &removals;
        k.random_unit = [this] { return draw(); };
        k.push_particle = [this](const ParticleRequest& r) { particles.push_back(r); };
        return k;
    }
};

TEST(BodyWorldCells, CrackBodyPixelFindsOnlyOpaquePixelsOfCrackableBodies) {
    Cracks c;
    c.body(1, 100, 100, 4, 4, c.glass, 0xff646464u);  // cells 98..101
    c.body(2, 200, 100, 4, 4, c.wood, 0xff646464u);
    c.pixel(1, 0, 0) = 0x00646464u;  // cell (98, 98) holds a clear pixel
    // Copied after the pixel is cleared, so the comparison below covers only what the three
    // refused calls might have changed.
    const std::vector<uint32_t> atlas = c.entities.atlas;
    const CrackContext k = c.context();
    EXPECT_FALSE(crack_body_pixel(k, 98, 98));   // clear
    EXPECT_FALSE(crack_body_pixel(k, 150, 100)); // no body
    EXPECT_FALSE(crack_body_pixel(k, 200, 100)); // crackability 0
    EXPECT_EQ(c.entities.atlas, atlas);
    EXPECT_TRUE(c.body_cracks.empty() && c.atlas_writes.empty());

    // Cell (100, 100) is pixel (2, 2): twice lightened 40 % toward white, 100 -> 162 -> 199.
    EXPECT_TRUE(crack_body_pixel(k, 100, 100));
    EXPECT_EQ(c.pixel(1, 2, 2), 0xffa2a2a2u);
    EXPECT_TRUE(crack_body_pixel(k, 100, 100));
    EXPECT_EQ(c.pixel(1, 2, 2), 0xffc7c7c7u);
    const int offset = c.entities.sprites[0].stand.offset;
    // The key is the image's atlas offset and the entry is the pixel's index in the image, 2 * 4 +
    // 2 = 10. Cracking it twice leaves one entry because a set holds it, though the atlas is
    // written both times.
    EXPECT_EQ(c.body_cracks, (std::map<int, std::set<int>>{{offset, {10}}}));
    ASSERT_EQ(c.atlas_writes.size(), 2u);
    EXPECT_EQ(c.atlas_writes[1], std::make_pair(uint64_t(offset + 10) * 4, 0xffc7c7c7u));
}

TEST(BodyWorldCells, ShedCrackedPixelsQueuesTheOpaqueOnesAtOnce) {
    Cracks c;
    const int body = c.body(1, 100, 100, 4, 4, c.glass, 0xff646464u);
    const CrackContext k = c.context();
    ASSERT_TRUE(crack_body_pixel(k, 100, 100));
    ASSERT_TRUE(crack_body_pixel(k, 99, 100));
    // Cell (99, 100) is pixel (1, 2), index 9. Being clear by now it yields neither a removal nor
    // a particle, yet its crack entry goes too.
    c.pixel(1, 1, 2) = 0;  // the second burnt away meanwhile
    EXPECT_EQ(shed_cracked_pixels(k), 1);
    // Removals are keyed by the body's record index, whereas the cracks were keyed by atlas
    // offset.
    EXPECT_EQ(*c.removals.of(body), std::set<int>{10});
    EXPECT_EQ(c.removals.report_frame.at(body), PendingPixelRemovals::kAtOnce);
    ASSERT_EQ(c.particles.size(), 1u);
    EXPECT_FLOAT_EQ(c.particles[0].x, 100.5f);
    EXPECT_FLOAT_EQ(c.particles[0].y, 100.5f);
    EXPECT_EQ(c.particles[0].kind, particle_kind::cosmetic);
    EXPECT_EQ(c.draws, 3);
    EXPECT_TRUE(c.body_cracks.empty());
}

}  // namespace
}  // namespace kr
