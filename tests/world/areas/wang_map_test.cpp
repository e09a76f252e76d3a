// Wang maps: spans, the cache key, the path check's height limit, wide maps,
// the entry overlay and the same picture in two processes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "wang_fixture.h"
#include "world/scene_image.h"
#include "world/wang_map.h"

namespace kr {
namespace {

using test::image_hash;

// Returns the colour as 0xRRGGBB, the order the expectations use, although a stored pixel keeps
// red in its low byte. The index is taken row by row, so x and y must lie inside the picture.
uint32_t rgb(const Image& img, int x, int y) { return pixel_rgb(img.pixels[size_t(y) * img.width + x]); }

// Base request that the tests below copy and change. Tests that go through wang_map_cached vary
// the tileset key or the size, because a request whose key text is already known gets the stored
// map back.
WangMapRequest request(int w, int h) {
    WangMapRequest r;
    r.seed = 99;
    r.tileset_key = 0x123456u * 256 + 255;
    r.width = w;
    r.height = h;
    r.cell_x = 20;  // off the main path: the search scans the top row
    r.cell_y = 30;
    return r;
}

// The expected spans fit b * 512 / 10 minus a * 512 / 10, each quotient cut toward zero. Cells 4
// and 5 give 256 - 204 = 52, while 0 and 1 give 51 - 0. For -1 and 0 the cut turns -51.2 into -51,
// hence 51 and not 52.
TEST(WangMap, SpansOfBiomeCells) {
    struct Case {
        int a, b, span;
    } cases[] = {{0, 1, 51}, {4, 5, 52}, {35, 36, 51}, {0, 70, 3584}, {-1, 0, 51}, {3, 3, 0}};
    for (const Case& c : cases) EXPECT_EQ(wang_span(c.a, c.b), c.span) << c.a << "," << c.b;
}

// Pins the text field by field: seed, tileset key, size, flags, cell, height limit, template size,
// then the colour groups. Seed and groups print as unsigned numbers, so -1 becomes 4294967295. The
// template appears by its size 33x44.
TEST(WangMap, CacheKeyText) {
    Image tmpl;
    tmpl.width = 33;
    tmpl.height = 44;
    WangMapRequest r;
    r.seed = 4000000000u;
    r.tileset_key = 0xc08040u * 256 + 255;
    r.width = 153;
    r.height = 102;
    r.marker_rects = true;
    r.cell_x = 34;
    r.cell_y = -2;
    EXPECT_EQ(wang_map_key(r, tmpl), "4000000000/3229630719/153x102/01/34,-2/205/33x44");
    r.colour_groups = {1, int32_t(0xff807468u), 1, -1};
    EXPECT_EQ(wang_map_key(r, tmpl), "4000000000/3229630719/153x102/01/34,-2/205/33x44,1,4286608488,1,4294967295");
    // A list holding one 0 must not share a key with an empty list, although both lead to the same
    // picture.
    r.colour_groups = {0};
    const std::string with_zero = wang_map_key(r, tmpl);
    r.colour_groups.clear();
    EXPECT_NE(with_zero, wang_map_key(r, tmpl));
    r.max_checked_height = 300;
    EXPECT_NE(wang_map_key(r, tmpl).find("/300/"), std::string::npos);
}

// The two requests differ in their key text, so the cache keeps two maps with equal pixels. Asking
// again with the first request must return the very same object, which the pointer comparison
// shows.
TEST(WangMap, EmptyAndZeroGroupListsMakeTheSameMap) {
    const Image tmpl = test::cave_template();
    WangMapRequest a = request(40, 30), b = a;
    b.colour_groups = {0};
    const auto ma = wang_map_cached(a, tmpl), mb = wang_map_cached(b, tmpl);
    EXPECT_NE(ma.get(), mb.get());
    EXPECT_EQ(image_hash(*ma), image_hash(*mb));
    EXPECT_EQ(wang_map_cached(a, tmpl).get(), ma.get());
}

// The height limit is 205 by default and still belongs to the checked range. At 206 the first
// picture is taken unchecked; at 205 the solid template fails all 100 attempts.
TEST(WangMap, TallMapsSkipThePathCheck) {
    const Image tmpl = test::solid_template();  // no path anywhere
    for (auto [height, attempts, accepted] : {std::tuple{206, 1, true}, {205, 100, false}}) {
        WangMapRequest r = request(24, height);
        r.tileset_key = 0x0000ffu;
        Image out;
        WangOutcome o;
        r.generate(tmpl, out, &o);
        EXPECT_EQ(o.attempts, attempts) << height;
        EXPECT_EQ(o.accepted, accepted) << height;
        // The picture is delivered even when no attempt was accepted, so callers have to read the
        // outcome to tell the two cases apart.
        EXPECT_EQ(rgb(out, 3, 3), 0xffffffu);
        EXPECT_EQ(out.pixels[0] >> 24, 255u);
    }
}

// With 4-pixel tiles, 1600 pixels are 400 tiles across and must work, while 4400 pixels are 1100
// tiles and make the library give up. That failure has to arrive as a runtime_error.
TEST(WangMap, WideMapsAndMapsTheLibraryRefuses) {
    const Image tmpl = test::open_template();  // 4-pixel tiles
    WangMapRequest r = request(400 * 4, 12);
    r.tileset_key = 0x00ff00u;
    const auto map = wang_map_cached(r, tmpl);
    ASSERT_EQ(map->width, 1600);
    EXPECT_EQ(rgb(*map, 1599, 11), 0x000000u);
    EXPECT_EQ(map->pixels[0] >> 24, 255u);
    r.width = 1100 * 4;
    // The inner catch checks the message and throws again; without the second throw EXPECT_THROW
    // would see no exception and fail.
    EXPECT_THROW(
        try { wang_map_cached(r, tmpl); } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("stbhw_generate_image failed"), std::string::npos);
            throw;
        },
        std::runtime_error);
    Image bad;
    bad.width = 2;
    bad.height = 2;
    bad.pixels.assign(4, 0xffffffffu);
    r.width = 10;
    r.tileset_key = 0x00ff01u;
    EXPECT_THROW(wang_map_cached(r, bad), std::runtime_error);
    // A template cut short keeps its header but not the tiles it declares: the
    // library has already set up the tile tables when it refuses.
    Image cut = tmpl;
    cut.height = 2;
    cut.pixels.resize(size_t(cut.width) * 2);
    r.tileset_key = 0x00ff02u;
    EXPECT_THROW(
        try { wang_map_cached(r, cut); } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("image too small"), std::string::npos) << e.what();
            throw;
        },
        std::runtime_error);
}

TEST(WangMap, EntryOverlayStampsAndOpens) {
    for (bool open : {true, false}) {
        WangMapRequest r = request(256, 30);
        r.cell_x = 35;  // the surface entry column lies in the map
        r.cell_y = 14;
        r.entry_overlay = true;
        r.tileset_key = open ? 0x010101u : 0x020202u;
        Image out;
        WangOutcome o;
        // The open template passes at once and the finish then clears the stamped area. The solid
        // one has no path, so the stamps stay visible as they were set.
        r.generate(open ? test::open_template() : test::solid_template(), out, &o);
        EXPECT_EQ(o.accepted, open);
        if (open) {
            EXPECT_EQ(o.attempts, 1);
            EXPECT_EQ(rgb(out, 0, 0), 0x000000u);  // G opened by the finish
        } else {
            EXPECT_EQ(rgb(out, 0, 0), 0xffffffu);    // G stamped solid
            EXPECT_EQ(rgb(out, 142, 0), 0x0A3344u);  // W stamp
            EXPECT_EQ(rgb(out, 150, 0), 0x000000u);  // B stamp
        }
    }
}

// Positions beyond the source repeat its last column and row, so 1 2 / 3 4 grows to 1 2 2 / 3 4 4
// / 3 4 4. An empty source has no edge to repeat and yields zero pixels of the requested size.
TEST(WangMap, ClampedCopyOfStaticTiles) {
    Image src;
    src.width = 2;
    src.height = 2;
    src.pixels = {1, 2, 3, 4};
    Image out;
    src.clamped_copy(3, 3, out);
    EXPECT_EQ(out.pixels, (std::vector<uint32_t>{1, 2, 2, 3, 4, 4, 3, 4, 4}));
    Image empty;
    empty.clamped_copy(2, 1, out);
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.pixels, (std::vector<uint32_t>{0, 0}));
}

// set_wang_module stores the values that later wang_rng_start calls read, so it has to come first.
TEST(WangMap, RandomSourceStarts) {
    set_wang_module(0, 205);
    for (int salt : {0, 5, 17, -3}) EXPECT_EQ(wang_rng_start(salt), 2147483647.0) << salt;
    set_wang_module(4294967294u, 205);  // halved to 2^31 - 1, the generator's fixed point
    EXPECT_EQ(wang_rng_start(3), 2147483647.0);
    // One step from 1 gives 16807, and the second gives 16807 * 16807 = 282475249, still below
    // 2^31 - 1, so no reduction takes place.
    set_wang_module(1, 205);
    double s = wang_rng_start(0);  // PM(1) then one more step
    EXPECT_EQ(s, 282475249.0);
    EXPECT_GE(wang_rng_next(s), 0);
}

TEST(WangMap, SameMapInTwoProcesses) {
    auto run = [] {
        std::FILE* p = popen(KR_WANG_PROBE, "r");
        char line[64] = {};
        if (!p || !std::fgets(line, sizeof line, p)) return std::string("no output");
        pclose(p);
        return std::string(line);
    };
    const std::string first = run();
    // Sixteen hex digits and the newline that fgets keeps. The check also catches a probe that did
    // not run: "no output" would equal itself in the comparison below.
    EXPECT_EQ(first.size(), 17u);
    EXPECT_EQ(first, run());
}

}  // namespace
}  // namespace kr
