/*
 * Feeds synthetic pixel lists to the per-frame and the global palette builder and checks the
 * colours, entry counts and lookup map they give. Tests describe images as Rgb tuples; frame_of
 * packs them into the three bytes a pixel that the builders read, and nearest gives a brute-force
 * answer to hold against the map.
 */
#include "capture/gif_palette.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using Rgb = std::tuple<int, int, int>;

Rgb colour(const kr::GifPalette& p, int i) { return {p.colours[3 * i], p.colours[3 * i + 1], p.colours[3 * i + 2]}; }

std::vector<uint8_t> frame_of(const std::vector<Rgb>& pixels) {
    std::vector<uint8_t> rgb;
    for (auto [r, g, b] : pixels) rgb.insert(rgb.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    return rgb;
}

int nearest(const kr::GifPalette& p, int r, int g, int b) {
    int best = 0, best_d = 1 << 30;
    for (int i = 0; i < p.count; ++i) {
        auto [pr, pg, pb] = colour(p, i);
        const int d = (r - pr) * (r - pr) + (g - pg) * (g - pg) + (b - pb) * (b - pb);
        // The strict comparison keeps the lowest index when two entries are equally near.
        if (d < best_d) best_d = d, best = i;
    }
    return best;
}

}  // namespace

TEST(GifPalette, OneColourFrameGivesWidenedCellColour) {
    const auto rgb = frame_of(std::vector<Rgb>(50, Rgb{200, 100, 50}));
    kr::GifPalette p;
    kr::build_frame_palette(p, rgb.data(), 50);
    EXPECT_EQ(p.count, 1);
    // Channels are cut to 6 bits and widened by repeating the top bits: 200 gives 50, then 50 * 4
    // + 3 = 203; 100 gives 25, then 101; 50 gives 12, then 48.
    EXPECT_EQ(colour(p, 0), (Rgb{203, 101, 48}));
    EXPECT_TRUE(p.map.empty());
}

TEST(GifPalette, TenCellsGiveAtMostTenColours) {
    std::vector<Rgb> pixels;
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k <= i; ++k) pixels.push_back({i * 24, 255 - i * 20, (i * 37) % 256});
    const auto rgb = frame_of(pixels);
    kr::GifPalette p;
    kr::build_frame_palette(p, rgb.data(), pixels.size());
    EXPECT_GE(p.count, 2);
    EXPECT_LE(p.count, 10);
    for (int i = p.count; i < 256; ++i) EXPECT_EQ(colour(p, i), (Rgb{0, 0, 0}));
}

TEST(GifPalette, ManyColoursStopAt256) {
    std::vector<Rgb> pixels;
    // 32 * 32 * 16 = 16384 different colours, far more than a table can hold.
    for (int r = 0; r < 256; r += 8)
        for (int g = 0; g < 256; g += 8)
            for (int b = 0; b < 256; b += 16) pixels.push_back({r, g, b});
    const auto rgb = frame_of(pixels);
    kr::GifPalette p;
    kr::build_frame_palette(p, rgb.data(), pixels.size());
    EXPECT_EQ(p.count, 256);
}

TEST(GifPalette, EmptyFrameIsOneBlackColour) {
    kr::GifPalette p;
    // The old contents are set to 7 so that a colour left from before would show.
    p.colours.fill(7);
    kr::build_frame_palette(p, nullptr, 0);
    EXPECT_EQ(p.count, 1);
    EXPECT_EQ(colour(p, 0), (Rgb{0, 0, 0}));
}

TEST(GifPalette, BoxStatsErrorIsSpreadAroundMean) {
    // Two cells of one pixel each, 6-bit red 0 and 63 (widened 0 and 255).
    const std::vector<kr::PaletteCell> cells = {{0u, 1u}, {63u << 12, 1u}};
    const auto s = kr::palette_box_stats(cells, 0, 2);
    EXPECT_DOUBLE_EQ(s.weight, 2);
    EXPECT_DOUBLE_EQ(s.sum_r, 255);
    // The mean red is 255 / 2 = 127.5 and both pixels lie 127.5 away from it. A box with a single
    // cell has no spread, hence the 0 below.
    EXPECT_DOUBLE_EQ(s.error, 2 * 127.5 * 127.5);
    EXPECT_DOUBLE_EQ(kr::palette_box_stats(cells, 1, 2).error, 0);
}

TEST(GifPalette, GlobalMapCornersTakeNearestIndex) {
    std::vector<Rgb> pixels;
    for (int i = 0; i < 700; ++i) pixels.push_back({(i * 13) % 256, (i * 7) % 256, (i * 3) % 256});
    const std::vector<std::vector<uint8_t>> frames = {frame_of(pixels), frame_of(pixels)};
    kr::GifPalette p;
    kr::build_global_palette(p, frames, 35, 20);
    ASSERT_EQ(p.map.size(), 32768u);
    ASSERT_GT(p.count, 1);
    // The index holds 5 bits a channel, red highest. Step 1 widens to 8 and step 31 to 255, so the
    // last slot, 32767, is compared with pure white.
    EXPECT_EQ(p.map[1 * 1024 + 1 * 32 + 1], nearest(p, 8, 8, 8));
    EXPECT_EQ(p.map[32767], nearest(p, 255, 255, 255));
    EXPECT_EQ(p.map[0], nearest(p, 0, 0, 0));
}

TEST(GifPalette, GlobalOneColourIsOneEntry) {
    const std::vector<std::vector<uint8_t>> frames = {frame_of(std::vector<Rgb>(100, Rgb{10, 20, 30}))};
    kr::GifPalette p;
    kr::build_global_palette(p, frames, 10, 10);
    EXPECT_EQ(p.count, 1);
    // The global builder keeps the exact colour here, while the per-frame one rounds it to its
    // 6-bit cell.
    EXPECT_EQ(colour(p, 0), (Rgb{10, 20, 30}));
    EXPECT_EQ(p.map[12345], 0);
}

TEST(GifPalette, GlobalLargeSingleColourBoxRepeatsItsColour) {
    // 7 * 300 pixels: samples are 300 of colour A followed by 20 distinct greys.
    std::vector<Rgb> pixels;
    for (int i = 0; i < 300; ++i)
        for (int k = 0; k < 7; ++k) pixels.push_back({250, 0, 0});
    for (int i = 0; i < 20; ++i)
        for (int k = 0; k < 7; ++k) pixels.push_back({i * 10, i * 10, i * 10});
    const std::vector<std::vector<uint8_t>> frames = {frame_of(pixels)};
    kr::GifPalette p;
    kr::build_global_palette(p, frames, int(pixels.size()), 1);
    int red_entries = 0;
    for (int i = 0; i < p.count; ++i) red_entries += colour(p, i) == Rgb{250, 0, 0};
    EXPECT_GT(red_entries, 1);
    // Just 21 different colours go in and 256 entries come out, so the count says nothing about
    // how many colours are distinct.
    EXPECT_EQ(p.count, 256);
}

TEST(GifPalette, GlobalWithoutFramesIsEmpty) {
    kr::GifPalette p;
    kr::build_global_palette(p, {}, 16, 16);
    EXPECT_EQ(p.count, 0);
    ASSERT_EQ(p.map.size(), 32768u);
    EXPECT_EQ(std::set<uint8_t>(p.map.begin(), p.map.end()), std::set<uint8_t>{0});
}
