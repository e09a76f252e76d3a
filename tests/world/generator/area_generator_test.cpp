// The area generator: one build per area however many threads ask, failures
// reported once, scene chunks, cave grids and the cave picture.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "generator_fixture.h"
#include "scratch_folder.h"
#include "switch_guard.h"
#include "world/area_generator.h"
#include "world/world_switches.h"

namespace kr {
namespace {

// The search resumes one character past each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(AreaGenerator, EightThreadsShareOneBuild) {
    test::ScratchArchive wak(test::generator_world_files());
    AreaGenerator gen(wak.wak(), test::generator_materials(), 5);
    std::atomic<int> ready{0};
    // Each thread writes only its own slot of got and keys, so the arrays need no lock. They may
    // be read only after the joins below.
    const Area* got[8] = {};
    std::string keys[8];
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            // Each thread counts itself in and spins until all eight have arrived, so the lookups
            // start close together. Without this wait the first thread could finish the build
            // before the last one was even created.
            ++ready;
            while (ready < 8) std::this_thread::yield();
            // Even threads ask for cell (35, 14) and odd ones for (36, 14), two cells of one area,
            // so both must give the same pointer and the same key.
            got[i] = gen.get_or_build(35 + i % 2, 14, &keys[i]);
        });
    for (std::thread& t : threads) t.join();
    // Four cells of built or unbuilt areas, one of them twice: only the new area builds.
    gen.build_parallel({{35, 14}, {36, 14}, {37, 15}, {37, 15}, {0, 3}, {-4, 99}});
    // Cell (37, 14) is not in the list above, so the line expected for the broken area can only
    // come from this call.
    gen.prefetch_rings(37, 14, 0);  // the centre only
    const std::string out = testing::internal::GetCapturedStdout();

    // Eight null pointers would also compare equal, so the first result has to be checked before
    // the loop means anything.
    ASSERT_NE(got[0], nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(got[i], got[0]);
        EXPECT_EQ(keys[i], "wangland@35,14,36,14");
    }
    EXPECT_EQ(count_of(out, "area wangland@35,14,36,14 generated in "), 1) << out;
    EXPECT_EQ(count_of(out, "area globals@37,15,37,15 generated in "), 1) << out;
    EXPECT_EQ(count_of(out, "area broken@37,14,37,14 generated in "), 1) << out;
    // The total shows that nothing else was built: the cells (0, 3) and (-4, 99) add no line, and
    // asking twice for (37, 15) adds no second one.
    EXPECT_EQ(count_of(out, " generated in "), 3) << out;
    EXPECT_EQ(gen.area(0, 3), nullptr);  // no biome
}

TEST(AreaGenerator, FailurePrintedOnceThenNull) {
    std::vector<WakFile> files = test::generator_world_files();
    // The biome file still names this template, so the build gets as far as reading the picture
    // and fails there.
    std::erase_if(files, [](const WakFile& f) { return f.path == "data/wang/wangland.png"; });
    test::ScratchArchive wak(files);
    AreaGenerator gen(wak.wak(), test::generator_materials(), 5);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gen.area(35, 14), nullptr);
    // This is another cell of the failed area, so the failure has to be remembered for the area
    // and not for the cell.
    EXPECT_EQ(gen.area(36, 14), nullptr);
    gen.build_parallel({{35, 14}});
    // A cell without a biome gives null as well but must print nothing, because the captured text
    // is compared whole.
    EXPECT_EQ(gen.area(0, 5), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "area wangland@35,14,36,14: cannot read wang template data/wang/wangland.png\n");
}

TEST(AreaGenerator, SceneChunks) {
    struct Case {
        // Pixels in codes get a material and a colour, those in colours_only just a colour. The
        // expected index holds each chunk's place in storage, or -1 where the chunk has no
        // material.
        int w, h;
        std::vector<std::pair<int, int>> codes, colours_only;
        std::vector<int32_t> index;
    };
    const Case cases[] = {
        {0, 0, {}, {}, {}},
        {65, 1, {{0, 0}, {64, 0}}, {}, {0, 1}},                // the second chunk holds one column
        {130, 2, {{1, 1}}, {{70, 0}, {129, 1}}, {0, -1, -1}},  // colour alone does not use a chunk
    };
    for (const Case& c : cases) {
        Area a;
        a.scene_w = c.w;
        a.scene_h = c.h;
        const size_t n = size_t(c.w) * size_t(c.h);
        a.scene_materials.assign(n, 0);
        a.scene_colours.assign(n, 0);
        a.scene_backgrounds.assign(n, 0);
        for (auto [x, y] : c.codes) {
            // The value 7 + x is never 0 and differs by column, so a pixel copied to the wrong
            // column would show.
            a.scene_materials[size_t(y) * c.w + x] = uint16_t(7 + x);
            a.scene_colours[size_t(y) * c.w + x] = 0xff000000u | uint32_t(x);
        }
        for (auto [x, y] : c.colours_only) a.scene_colours[size_t(y) * c.w + x] = 0xff00ff00u;
        split_scene_chunks(a);
        EXPECT_EQ(a.chunk_index, c.index) << c.w;
        // Partial chunks round up: heights 0, 1 and 2 give 0, 1 and 1 rows.
        EXPECT_EQ(a.chunks_y, (c.h + 63) / 64);
        // Only used chunks take storage, and each takes a full 64 * 64 = 4096 entries even if the
        // scene covers one column of it.
        const size_t used = size_t(std::count_if(c.index.begin(), c.index.end(), [](int32_t i) { return i >= 0; }));
        ASSERT_EQ(a.chunk_materials.size(), used * 4096);
        EXPECT_EQ(a.chunk_backgrounds.size(), used * 4096);
        EXPECT_TRUE(a.scene_materials.empty() && a.scene_colours.empty() && a.scene_backgrounds.empty());
        // Counting the non-zero codes over all chunks also proves that the padding outside the
        // scene stays 0.
        uint32_t nonzero = 0;
        for (uint32_t m : a.chunk_materials) nonzero += m != 0;
        EXPECT_EQ(nonzero, c.codes.size());
        for (auto [x, y] : c.codes) {
            // The scenes here have at most one row of chunks, so x / 64 alone picks the index
            // entry. Pixel (64, 0) of the 65-wide scene lands at 1 * 4096 + 0 + 0 = 4096, and
            // pixel (1, 1) of the 130-wide one at 0 + 64 + 1 = 65.
            const size_t at = size_t(a.chunk_index[size_t(x / 64)]) * 4096 + size_t(y) * 64 + size_t(x % 64);
            EXPECT_EQ(a.chunk_materials[at], uint32_t(7 + x));
            EXPECT_EQ(a.chunk_colours[at], 0xff000000u | uint32_t(x));
        }
    }
}

TEST(AreaGenerator, CaveGridsAndTheirPicture) {
    test::ScratchArchive wak(test::generator_world_files());
    const test::ScratchFolder scratch("kr_cave_dump");
    const std::string stem = (scratch / "cave").string();
    // The switch holds a path without its ending. The file read below is this stem plus "_41.pgm",
    // where 41 is the seed given to the generator.
    test::SwitchGuard<std::optional<std::string>> dump(world_switches().dump_cave, stem);
    AreaGenerator gen(wak.wak(), test::generator_materials(), 41);
    testing::internal::CaptureStdout();
    const CaveGrid* cave = gen.area_data(37, 15);
    EXPECT_EQ(gen.area_data(35, 14), nullptr) << "a wang biome carves no caves";
    EXPECT_EQ(gen.area_data(37, 16), nullptr) << "no cave configuration";
    testing::internal::GetCapturedStdout();
    ASSERT_NE(cave, nullptr);
    EXPECT_EQ(cave->width, 24);
    EXPECT_EQ(cave->height, 12);

    const std::string path = stem + "_41.pgm";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string head = "P5 24 12 255 ";
    // The header takes 13 bytes and the cells 288, so 301 in all. The size must hold before the
    // loop indexes into the bytes.
    ASSERT_EQ(bytes.size(), head.size() + 24 * 12);
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    for (size_t i = 0; i < cave->values.size(); ++i) {
        // Values outside 0 to 1 are clamped before scaling, then rounded to the nearest grey: 0.5
        // gives 127.5, which becomes 128.
        const long want = std::lround(std::clamp(cave->values[i], 0.0f, 1.0f) * 255.0f);
        // Plain char may be signed, in which case a grey of 200 would read as -56 without the
        // cast.
        ASSERT_EQ((unsigned char)bytes[head.size() + i], want) << i;
    }
}

}  // namespace
}  // namespace kr
