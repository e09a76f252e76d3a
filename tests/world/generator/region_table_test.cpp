// Region plans and the region word table: header, records, border areas,
// cell tables, biome-block words, the chunk window and repacking.
#include <gtest/gtest.h>

#include <cstring>

#include "generator_fixture.h"
#include "world/area_generator.h"
#include "world/pool_residency.h"
#include "world/region_data.h"
#include "world/region_table.h"
#include "world/topology_noise.h"

namespace kr {
namespace {

// Width and height of the biome map in cells. Cell (x, y) sits at y * kW + x in both cell tables.
constexpr uint32_t kW = 38, kH = 17;

// The plan only points at its areas, so the generator that built them must outlive this pair.
struct Packed {
    RegionPlan plan;
    RegionData data;
};

// The generator is built from the archive, so wak must stay declared before gen. Each test gets a
// new fixture and therefore starts with empty pools.
class RegionTable : public ::testing::Test {
protected:
    test::ScratchArchive wak{test::generator_world_files()};
    AreaGenerator gen{wak.wak(), test::generator_materials(), 9};
    PoolResidency pools{1 << 22, 1 << 22, 1 << 16, 64};

    // Planning comes first because packing reads the areas it collected. The pools are shared by
    // all calls within one test, so a second pack meets whatever the first one placed.
    Packed pack(int x, int y, int r) {
        Packed p;
        testing::internal::CaptureStdout();
        gen.plan_region(p.plan, x, y, r);
        testing::internal::GetCapturedStdout();
        gen.pack_region(p.data, p.plan, pools);
        return p;
    }
    // The position found here is also the record number: area m has its record at word 8 + 16 * m
    // and appears in the area cell table as m + 1.
    static int index_of(const Packed& p, const std::string& key) {
        for (size_t m = 0; m < p.plan.areas.size(); ++m)
            if (p.plan.areas[m].key == key) return int(m);
        return -1;
    }
};

TEST_F(RegionTable, HeaderRecordsAndCellTables) {
    const Packed p = pack(36, 15, 1);
    const std::vector<uint32_t>& t = p.data.words;
    const uint32_t n = uint32_t(p.plan.areas.size());
    ASSERT_GT(n, 3u);
    // The table starts with 8 header words and 16 words per area, followed by the area cell table
    // at A, the block cell table at B and the biome blocks at G. With four areas A is 72, B is 72
    // + 646 = 718 and G is 1364.
    const uint32_t A = 8 + 16 * n, B = A + kW * kH, G = B + kW * kH;
    // Floats are stored in the table by their bits, so the expected value is copied bit by bit and
    // not converted.
    float off = seed_noise_offset(9);
    uint32_t off_bits;
    std::memcpy(&off_bits, &off, 4);
    EXPECT_EQ(std::vector<uint32_t>(t.begin(), t.begin() + 8),
              (std::vector<uint32_t>{n, A, kW, kH, B, 9, off_bits, 0}));
    // Strictly rising keys mean that the records are sorted and that no area appears twice.
    for (size_t m = 1; m < n; ++m) EXPECT_LT(p.plan.areas[m - 1].key, p.plan.areas[m].key);
    EXPECT_EQ(p.data.keys.size(), n);

    // No biome: -1 block, no area.
    EXPECT_EQ(t[B + 5 * kW + 0], 0xFFFFFFFFu);
    // The area table stores the record number plus one so that 0 can mean no area. The block table
    // stores word offsets and marks an empty cell with all bits set.
    EXPECT_EQ(t[A + 5 * kW + 0], 0u);
    EXPECT_EQ(t[A + 13 * kW + 35], 0u);

    const int wang = index_of(p, "wangland@35,14,36,14");
    ASSERT_GE(wang, 0);
    EXPECT_FALSE(p.plan.areas[size_t(wang)].border);
    EXPECT_EQ(t[A + 14 * kW + 35], uint32_t(wang + 1));
    EXPECT_EQ(t[A + 14 * kW + 36], uint32_t(wang + 1));
    const Area& wa = *p.plan.areas[size_t(wang)].area;
    const uint32_t* rec = &t[8 + 16 * size_t(wang)];
    EXPECT_EQ(rec[2], uint32_t(wa.terrain_w));
    EXPECT_EQ(rec[3], uint32_t(wa.terrain_h));
    EXPECT_EQ(t[8 + 4], 1u) << "the first field allocation of an empty pool";
    EXPECT_GT(rec[4], 1u);
    EXPECT_EQ(rec[6], uint32_t(wa.scene_x));
    EXPECT_EQ(rec[12], 2u);  // the 2 x 1 background
    EXPECT_NE(rec[11], 0u);
    // Word 10 points at the chunk index, which has one word per chunk, and the rules named by word
    // 14 follow directly behind it.
    EXPECT_EQ(rec[14], rec[10] + uint32_t(wa.chunks_x * wa.chunks_y));
    const uint32_t wang_block = t[B + 14 * kW + 35];
    // The block table holds offsets from the start of the whole table, and the blocks are 32 words
    // each, counted from G.
    EXPECT_EQ((wang_block - G) % 32, 0u);
    // Words 21 and 22 of a block repeat the rule offset and rule count from words 14 and 15 of the
    // record.
    EXPECT_EQ(t[wang_block + 21], rec[14]);
    EXPECT_EQ(t[wang_block + 22], rec[15]);

    // The caves of the solid biome: their pool place and packed size in its block.
    const int glob = index_of(p, "globals@37,15,37,15");
    ASSERT_GE(glob, 0);
    const uint32_t* grec = &t[8 + 16 * size_t(glob)];
    const uint32_t gblock = t[B + 15 * kW + 37];
    // Height goes in the upper 16 bits and width in the lower: 12 * 65536 + 24 = 786456.
    EXPECT_EQ(t[gblock + 19], 12u * 65536u + 24u);
    EXPECT_EQ(pools.entries.count("c:globals"), 1u) << "the cave entry is keyed by the biome name";
    EXPECT_EQ(t[gblock + 18], pools.entries.at("c:globals").offset);
    // The fixture gives this biome a single MaterialComponent, hence one rule.
    EXPECT_EQ(grec[15], 1u);
    float rule0;
    std::memcpy(&rule0, &t[grec[14]], 4);
    EXPECT_EQ(rule0, p.plan.areas[size_t(glob)].area->rules.words[0]);

    // Blocks of a biome with several areas point at the last one's rules.
    for (size_t m = 0; m < n; ++m) {
        if (p.plan.areas[m].border) continue;
        const Area& a = *p.plan.areas[m].area;
        const uint32_t block = t[B + size_t(a.rect[1]) * kW + size_t(a.rect[0])];
        // Areas of one biome are recognised by their equal colour. If none follows m, last stays m
        // and the block must match the area's own record.
        size_t last = m;
        for (size_t k = m + 1; k < n; ++k)
            if (!p.plan.areas[k].border && p.plan.areas[k].area->colour == a.colour) last = k;
        EXPECT_EQ(t[block + 21], t[8 + 16 * last + 14]) << p.plan.areas[m].key;
    }
}

TEST_F(RegionTable, BorderRecords) {
    // With radius 0 only the area under the centre cell is planned in full, and its neighbours
    // come in as borders.
    const Packed p = pack(36, 14, 0);
    const std::vector<uint32_t>& t = p.data.words;
    const uint32_t n = uint32_t(p.plan.areas.size());
    const uint32_t A = 8 + 16 * n;
    int borders = 0;
    for (size_t m = 0; m < n; ++m) {
        const PlanArea& pa = p.plan.areas[m];
        const uint32_t* rec = &t[8 + 16 * m];
        EXPECT_EQ(pa.border, pa.key != "wangland@35,14,36,14") << pa.key;
        EXPECT_EQ(p.data.spawns.count(pa.key), pa.border ? 0u : 1u);
        if (!pa.border) continue;
        ++borders;
        // The origin is signed and is stored as its two's complement bits, so -512 would appear as
        // 0xFFFFFE00.
        EXPECT_EQ(rec[0], uint32_t(int32_t(pa.area->origin_x)));
        // A border record carries no terrain size, no field place and no rule count.
        for (int w : {2, 3, 4, 5, 15}) EXPECT_EQ(rec[w], 0u) << pa.key << " word " << w;
        EXPECT_EQ(rec[14], rec[10] + uint32_t(pa.area->chunks_x * pa.area->chunks_y)) << "no rules";
        // No cell may lead to a border record, so its number plus one must be missing from the
        // whole area table.
        for (uint32_t i = 0; i < kW * kH; ++i) EXPECT_NE(t[A + i], uint32_t(m + 1)) << pa.key;
    }
    // The checks in the loop would pass unnoticed if the plan held no borders.
    EXPECT_GE(borders, 2);
    EXPECT_EQ(pools.entries.count("c:globals"), 0u) << "a border area's caves are not placed";
}

TEST_F(RegionTable, ChunksOutsideTheWindow) {
    // A scene whose first chunk ends inside the window of tile (35, 14) and
    // whose second starts on its exclusive right edge.
    Area a;
    a.name = "synthetic";
    // The first chunk spans 1088 to 1151 and the second starts at 1152 with a single column.
    a.scene_x = 1152 - 64;
    a.scene_y = 0;
    a.scene_w = 65;
    a.scene_h = 1;
    // Every pixel has a material, so splitting keeps both chunks. The -1 found below can then only
    // come from the window.
    a.scene_materials.assign(65, 3);
    a.scene_colours.assign(65, 0);
    a.scene_backgrounds.assign(65, 0);
    split_scene_chunks(a);
    RegionPlan plan{35, 14, 1, {{&a, "synthetic@1,1,1,1", false}}};
    RegionData d;
    gen.pack_region(d, plan, pools);
    const uint32_t C = d.words[8 + 10];
    EXPECT_EQ(d.words[C], 0u);
    EXPECT_EQ(d.words[C + 1], 0xFFFFFFFFu);
    EXPECT_EQ(pools.chunks.size(), 1u);
    EXPECT_EQ(d.words[8 + 11], 0u) << "no background pixels";
}

TEST_F(RegionTable, PackingTwiceQueuesNothing) {
    Packed first = pack(36, 15, 1);
    EXPECT_FALSE(pools.uploads.empty());
    // Only the queue is emptied. The pool entries stay, so the second pack finds everything in
    // place, queues nothing and writes the same offsets.
    pools.uploads.clear();  // sent
    RegionData again;
    gen.pack_region(again, first.plan, pools);
    EXPECT_TRUE(pools.uploads.empty());
    EXPECT_EQ(again.words, first.data.words);
    EXPECT_EQ(again.keys, first.data.keys);
}

TEST(RegionTableUpload, CheckedAgainstItsBuffer) {
    EXPECT_EQ(region_table_buffer_words(1000, true), 524288u);
    EXPECT_EQ(region_table_buffer_words(1000, false), 3376u);
    EXPECT_EQ(region_table_buffer_words(600000, true), 600000u);
    // A word is 4 bytes, so 100 words fill 400 bytes exactly and are still accepted, while 101
    // need 404.
    EXPECT_NO_THROW(check_region_table_upload(100, 400));
    try {
        check_region_table_upload(101, 400);
        // FAIL returns from the test and does not throw, so it cannot end up in the catch below.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "region table of 101 words does not fit its buffer of 400 bytes");
    }
}

}  // namespace
}  // namespace kr
