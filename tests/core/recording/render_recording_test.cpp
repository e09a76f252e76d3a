/*
 * Checks what record_render puts into a command sink, and the plain functions that feed it: the
 * choice of picture, the render flags, the light list and the lit tiles. The fixture holds one set
 * of inputs and one RenderFrame; a test changes the inputs, calls record() and looks through the
 * commands of the returned RecordingSink. State that has to last between frames, such as the
 * picture already taken, lives in the RenderFrame, so tests reset it where a case must start
 * afresh and keep it where the carry-over is the point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "core/recording/render_recording.h"
#include "spells/frame/projectile_lights.h"
#include "gpu/lit_tiles.h"
#include "gpu/projectile_table.h"
#include "recording_fake.h"
#include "spells/fx_tables.h"

namespace kr {
namespace {

using test::Cmd;
using test::Command;
using test::RecordingSink;

// A made-up handle: the fake sink does not use it, it only has to differ from VK_NULL_HANDLE so
// that the present path is recorded.
const VkImage kImage = reinterpret_cast<VkImage>(uintptr_t(0x5eed));

struct RenderRecording : testing::Test {
    GpuContext g;
    PC pc;
    RenderInputs in;
    RenderFrame frame;

    // The defaults describe a frame with a tick due, an image to present to and a clip recorder,
    // so a test only has to switch off what it does not want.
    RenderRecording() {
        pc.gw = kGridW;
        pc.gh = kGridH;
        pc.ow = 1280;
        pc.oh = 720;
        in.tick_due = true;
        in.tick = 50;
        in.player = true;
        in.entity_slots = 4;
        in.swapchain_image = kImage;
        in.clip_recorder = true;
    }

    // Each call records into a new sink, while pc, in and frame carry over from the call before.
    RecordingSink record() {
        RecordingSink sink(g);
        record_render(sink, g, pc, in, frame);
        return sink;
    }
    static bool copies_to(const RecordingSink& s, std::string_view dst) {
        return s.find([&](const Command& c) { return c.kind == Cmd::copy && c.dst == dst; }) >= 0;
    }
};

// Steps through ticks 90 to 140 and notes those at which a picture is copied into readback.
TEST_F(RenderRecording, ShotSequenceTicks) {
    struct Case {
        const char* seq;
        const char* shot;
        std::vector<int32_t> ticks;
    };
    // The text is start, step and count: 100:10:3 gives 100, 110 and 120. A step of 0 counts as 1,
    // hence 100 and 101. Without a picture name, or with a field missing, no picture is taken.
    for (const Case& c : {Case{"100:10:3", "pic.png", {100, 110, 120}}, Case{"100:10:3", "", {}},
                          Case{"100:0:2", "pic.png", {100, 101}}, Case{"100:10", "pic.png", {}}}) {
        in.shot_sequence = shot_sequence_from_text(c.seq);
        in.shot = c.shot;
        in.clip_recorder = false;
        // Forgets the pictures of the case before. It is not reset inside the tick loop, since the
        // recording has to remember them from tick to tick.
        frame = {};
        std::vector<int32_t> got;
        for (int32_t t = 90; t <= 140; ++t) {
            in.tick = t;
            if (copies_to(record(), "readback")) {
                got.push_back(t);
                EXPECT_TRUE(frame.picture.sequence_shot);
            }
        }
        EXPECT_EQ(got, c.ticks) << c.seq << " shot '" << c.shot << "'";
    }
    // The same tick twice (a frame without a tick) takes one picture.
    in.shot_sequence = shot_sequence_from_text("100:10:3");
    in.shot = "pic.png";
    in.tick = 100;
    // Reset once for both records below: the second must find in frame that tick 100 has its
    // picture.
    frame = {};
    EXPECT_TRUE(copies_to(record(), "readback"));
    EXPECT_FALSE(copies_to(record(), "readback"));
}

TEST_F(RenderRecording, LastFramePicture) {
    // A tick equal to the frame limit of 50 is the last one, while 51 is past it. Without a tick
    // the closing flag alone is not enough: it gives a last picture only when a file name is set.
    EXPECT_TRUE(choose_picture(std::nullopt, "", 50, false, 50, -1).last_frame);
    EXPECT_FALSE(choose_picture(std::nullopt, "", 51, false, 50, -1).last_frame);
    EXPECT_FALSE(choose_picture(std::nullopt, "", std::nullopt, true, 50, -1).last_frame);
    EXPECT_TRUE(choose_picture(std::nullopt, "end.png", std::nullopt, true, 50, -1).last_frame);

    in.frames = 50;
    const RecordingSink sink = record();
    const long shot = sink.find([](const Command& c) { return c.kind == Cmd::copy && c.dst == "readback"; });
    ASSERT_GE(shot, 0);
    // Four bytes for each pixel of the whole window, 3686400 in all.
    EXPECT_EQ(sink.cmds[shot].size, 1280u * 720 * 4);
    EXPECT_FALSE(frame.clip.pending) << "a picture frame captures no clip";
}

TEST_F(RenderRecording, ClipSizeByWidthIntoTheFirstFreeBuffer) {
    struct Case {
        int32_t ow, oh;
        bool half;
        const char* src;
        uint32_t w, h;
    };
    // The first buffer is taken, so the capture must go to index 1, clipBuf1.
    in.clip_in_use = {true, false, false};
    in.view_x = 100;
    in.view_y = 40;
    in.zoom = 2;
    in.player_pos = std::array<float, 2>{150, 60};
    // A width of 1600 is still captured whole from work60, and 1601 is halved by clip_half into
    // work58, rounding down to 800. The last case is wider than that but has one row, which halved
    // would be none, so it stays whole.
    for (const Case& c : {Case{1600, 900, false, "work60", 1600, 900}, Case{1601, 900, true, "work58", 800, 450},
                          Case{2560, 1, false, "work60", 2560, 1}}) {
        pc.ow = c.ow;
        pc.oh = c.oh;
        frame = {};
        const RecordingSink sink = record();
        const std::vector<Command> half = sink.dispatches("clip_half");
        ASSERT_EQ(half.size(), c.half ? 1u : 0u) << c.ow;
        if (c.half) {
            // Groups of 8 by 8 pixels, rounded up so the edge is covered: 800 by 450 needs 100 by
            // 57.
            EXPECT_EQ(half[0].groups.x, (c.w + 7) / 8);
            EXPECT_EQ(half[0].groups.y, (c.h + 7) / 8);
        }
        const long cp = sink.find([](const Command& x) { return x.kind == Cmd::copy && x.dst == "clipBuf1"; });
        ASSERT_GE(cp, 0) << c.ow;
        EXPECT_EQ(sink.cmds[cp].src, c.src);
        EXPECT_EQ(sink.cmds[cp].size, uint64_t(c.w) * c.h * 4);
        ASSERT_TRUE(frame.clip.pending);
        EXPECT_EQ(frame.clip.index, 1u);
        EXPECT_EQ(frame.clip.width, c.w);
        EXPECT_EQ(frame.clip.height, c.h);
        // The captured picture's scale against the window; positions and scale in the clip info
        // shrink by the same factor.
        const float div = c.half ? 2 : 1;
        // The player in the window's pixels: its cell times the scale less the crop of the centred view window.
        EXPECT_FLOAT_EQ(frame.clip.info.player_frame_x, (50 * 2 - (1024 * 2 - c.ow) / 2.0f) / div);
        // For 1600 by 900 the x is 100 - (2048 - 1600) / 2 = -124 and the y is 40 - (1152 - 900) /
        // 2 = -86. Negative values are right here: the player stands in the part that is cropped
        // away.
        EXPECT_FLOAT_EQ(frame.clip.info.player_frame_y, (20 * 2 - (576 * 2 - c.oh) / 2.0f) / div);
        EXPECT_FLOAT_EQ(frame.clip.info.scale, 2 / div);
        EXPECT_EQ(frame.clip.info.player_x, 150);
        EXPECT_EQ(frame.clip.info.view_y, 40);
    }
}

TEST_F(RenderRecording, AllClipBuffersBusyCapturesNothing) {
    // Wide enough to need halving, so the test also shows that the halving pass is left out when
    // there is no buffer to put its result in.
    pc.ow = 2000;
    in.clip_in_use = {true, true, true};
    const RecordingSink sink = record();
    EXPECT_TRUE(sink.dispatches("clip_half").empty());
    for (const char* b : {"clipBuf0", "clipBuf1", "clipBuf2"}) EXPECT_FALSE(copies_to(sink, b)) << b;
    EXPECT_FALSE(frame.clip.pending);
}

TEST_F(RenderRecording, FrameWithoutTickSkipsFogAndClipButPresents) {
    for (bool tick : {true, false}) {
        in.tick_due = tick;
        frame = {};
        const RecordingSink sink = record();
        EXPECT_EQ(sink.dispatches("fog").size(), tick ? 1u : 0u);
        EXPECT_EQ(copies_to(sink, "clipBuf0"), tick);
        const std::vector<Command> render = sink.dispatches("render");
        ASSERT_EQ(render.size(), 3u);
        // The sky layer, the world, the window pixels: each strides over the
        // picture from at most 16 groups each way.
        for (size_t k = 0; k < render.size(); ++k) {
            // The passes count down, with 0, the window pixels, recorded last.
            EXPECT_EQ(render[k].pc.pass_, (std::array<int32_t, 3>{2, 1, 0}[k]));
            EXPECT_EQ(render[k].groups.x, 16u);
            EXPECT_EQ(render[k].groups.y, 16u);
        }
        ASSERT_EQ(sink.of(Cmd::copy_to_image).size(), 1u);
        // The row length is in pixels and equals the window width, so the rows lie in the buffer
        // without padding.
        EXPECT_EQ(sink.of(Cmd::copy_to_image)[0].image_region.bufferRowLength, 1280u);
        const std::vector<Command> images = sink.of(Cmd::image_barrier);
        ASSERT_EQ(images.size(), 2u);
        // The second transition, after the copy, hands the image over for presenting.
        EXPECT_EQ(images[1].transition.to, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    }
    // Without an image, as when there is no swapchain, the copy to it is not recorded.
    in.swapchain_image = VK_NULL_HANDLE;
    EXPECT_TRUE(record().of(Cmd::copy_to_image).empty());
}

TEST_F(RenderRecording, KernelOrderAndStamps) {
    const RecordingSink sink = record();
    // The three render dispatches fall into two runs with light_cells between them, so render is
    // named twice. The three glow passes share a bind and count once here.
    EXPECT_EQ(sink.kernel_order(),
              (std::vector<std::string>{"sky_cols", "fog", "glow", "render", "light_cells", "render"}));
    std::vector<int32_t> glow;
    for (const Command& d : sink.dispatches("glow")) glow.push_back(d.pc.pass_);
    EXPECT_EQ(glow, (std::vector<int32_t>{0, 1, 2}));
    std::vector<uint32_t> stamps;
    // The offset of 100 keeps the two pools apart in one list: 101 is index 1 of the frame pool,
    // and the rest are pass stamps.
    for (const Command& c : sink.of(Cmd::timestamp)) stamps.push_back(c.first + (c.pool == StampPool::frame ? 100 : 0));
    EXPECT_EQ(stamps, (std::vector<uint32_t>{7, 14, 16, 15, 8, 101}));
    // The recording changes pass_ in the caller's own block, so it has to put it back to 0 for
    // whatever is recorded next.
    EXPECT_EQ(pc.pass_, 0);
}

TEST_F(RenderRecording, SkyConstants) {
    in.time_of_day = 3.25;
    in.tick = 120;
    in.flags = 5;
    in.fog_amount = 0.5f;
    in.weather[0] = 7;
    in.player_hp = 0.0625f;  // a quarter of the pulse threshold
    const RecordingSink sink = record();
    // Keyed by byte offset, so the layout of the sky buffer is checked through the places the
    // updates write to. If two updates hit one offset, the later stays.
    std::map<uint64_t, std::vector<uint8_t>> sky;
    for (const Command& u : sink.of(Cmd::update))
        if (u.dst == "sky") sky[u.offset] = u.bytes;
    float head[4];
    ASSERT_EQ(sky[0].size(), 16u);
    std::memcpy(head, sky[0].data(), 16);
    // Only the fraction of the time of day is sent: 3.25 gives 0.25.
    EXPECT_FLOAT_EQ(head[0], 0.25f);
    // Tick 120 arrives as 2.0, that is 60 ticks to the unit.
    EXPECT_FLOAT_EQ(head[1], 2.0f);
    EXPECT_FLOAT_EQ(head[2], 1.0f);
    uint32_t flags;
    // The flags are a whole number in the fourth word, so they are copied out as bits instead of
    // being read as a float.
    std::memcpy(&flags, sky[0].data() + 12, 4);
    EXPECT_EQ(flags, 5u);
    float v;
    std::memcpy(&v, sky[244].data(), 4);
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_EQ(sky[192].size(), 48u);
    std::memcpy(&v, sky[248].data(), 4);
    // The wave is taken at four times the 2.0 above, hence sin(8). With health at a quarter of the
    // threshold the strength is 0.75 to the power 0.25, about 0.931, and the value comes to about
    // 0.926.
    EXPECT_NEAR(v, (std::sin(8.0) + 1) * std::pow(0.75, 0.25) * 0.5, 1e-5);
    uint32_t mode;
    std::memcpy(&mode, sky[252].data(), 4);
    EXPECT_EQ(mode, 1u);

    in.paused = true;
    for (const Command& u : record().of(Cmd::update))
        if (u.dst == "sky" && u.offset == 248) {
            std::memcpy(&v, u.bytes.data(), 4);
            EXPECT_EQ(v, 0.0f) << "no pulse while paused";
        }
}

TEST_F(RenderRecording, LightingToggledTwiceRestoresTheFlags) {
    RenderSwitches s = initial_render_switches(true);
    const uint32_t before = render_flags(s, false, std::nullopt);
    char* text = nullptr;
    std::size_t len = 0;
    // The messages go to a memory stream. Its text is complete only after fclose, and the buffer
    // is then the caller's to free.
    std::FILE* out = open_memstream(&text, &len);
    toggle_render_switch(s, RenderToggle::lighting, out);
    EXPECT_EQ(render_flags(s, false, std::nullopt), before & ~1u);
    toggle_render_switch(s, RenderToggle::lighting, out);
    toggle_render_switch(s, RenderToggle::sky_debug, out);
    std::fclose(out);
    // The sky_debug toggle printed nothing, so only the two lighting messages are here.
    EXPECT_STREQ(text, "lighting off\nlighting on\n");
    std::free(text);
    // Undone by hand, since it was toggled once; otherwise its bit would still differ from the
    // start.
    s.sky_debug = false;
    EXPECT_EQ(render_flags(s, false, std::nullopt), before);
}

TEST_F(RenderRecording, FogOfWarBit) {
    struct Case {
        bool display_off, free_camera;
        std::optional<bool> removes;
        bool not_drawn;
    };
    // Bit 4 is set when fog of war is not drawn. The display switch or the free camera alone sets
    // it, and so does an override of true, while false and no override both leave the fog drawn.
    for (const Case& c :
         {Case{false, false, false, false}, Case{false, false, true, true}, Case{false, false, std::nullopt, false},
          Case{false, true, false, true}, Case{true, false, false, true}}) {
        RenderSwitches s;
        s.fog_display_off = c.display_off;
        EXPECT_EQ((render_flags(s, c.free_camera, c.removes) & 4) != 0, c.not_drawn)
            << c.display_off << c.free_camera << c.removes.has_value();
    }
    RenderSwitches all;
    all.fog_display_off = false;
    all.glow_off = true;
    all.sky_debug = true;
    // Lighting is on by default and gives 1, the two switches set above give 2 and 8, and 4 stays
    // clear as the fog is displayed.
    EXPECT_EQ(render_flags(all, false, std::nullopt), 1u | 2u | 8u);
}

TEST_F(RenderRecording, NearestLightsOnly) {
    // 200 lights on a ring of growing distance from the window centre, shuffled.
    std::vector<LightSource> lights;
    // The slots repeat 0 to 3, so freeing slot 3 below removes every fourth light and leaves 150.
    // The x grows with i, so the distance does too.
    for (uint32_t i = 0; i < 200; ++i)
        lights.push_back({i % 4, 512.0f + 100 + float(i), 288.0f + 10, 20, 1, 0.5f, 0.25f});
    std::shuffle(lights.begin(), lights.end(), std::mt19937(3));
    // At the very centre it would be nearest of all. If it were let through it would push out the
    // light at 169, and the check of the largest distance would fail.
    lights.push_back({4, 512, 288, 5, 1, 1, 1});        // slot not in use
    lights.push_back({2, 512 + 800, 288, 5, 1, 1, 1});  // beyond 512 + radius
    const std::vector<uint8_t> bytes = collect_lights(
        lights, 4, [](uint32_t slot) { return slot == 3; }, 0, 0);
    uint32_t count;
    std::memcpy(&count, bytes.data(), 4);
    ASSERT_EQ(count, 128u);
    // A header of 16 bytes that starts with the count, then 32 bytes, eight floats, for each
    // light.
    ASSERT_EQ(bytes.size(), 16u + 128 * 32);
    float maxd = 0;
    for (uint32_t i = 0; i < count; ++i) {
        float rec[8];
        std::memcpy(rec, bytes.data() + 16 + i * 32, 32);
        EXPECT_FLOAT_EQ(rec[3], 1.0f);
        EXPECT_FLOAT_EQ(rec[6], 0.25f);
        // The lights start at x = 512 + 100 = 612, so this gives back the i of the light.
        maxd = std::max(maxd, rec[0] - 612);
    }
    // Of 150 lights in live slots (slot 3 is freed) the nearest 128 remain.
    EXPECT_FLOAT_EQ(maxd, 169.0f);

    // The empty function frees no slot, so lights of slot 3 count as well and all five stay.
    const std::vector<uint8_t> few = collect_lights(std::span(lights).first(5), 4, {}, 0, 0);
    std::memcpy(&count, few.data(), 4);
    EXPECT_EQ(count, 5u);
}

// light_cells lights only the tiles of work59's list: every tile that holds a
// cell nearer a light than its radius is listed, and none two tiles beyond
// its square; the mask and the list say the same, and light_cells gets a
// group per listed tile, at most 256 of them, which take the tiles in turn.
TEST_F(RenderRecording, LitTilesCoverWhatEachLightReaches) {
    // The bounds are numbers of listed tiles: at least those the circle reaches, at most its
    // square widened by one tile on each side, cut at the window's edge.
    struct Case {
        const char* what;
        float x, y, radius;
        int32_t view_x, view_y;
        size_t listed_at_least, listed_at_most;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // In the first case the light reaches x 90.5 to 110.5 and y 40.5 to 60.5, tiles 11 to 13
    // across and 5 to 7 down, so at least 9 and at most 5 * 5 = 25. The second is the same light
    // seen from a moved view. At the window's corner the square holds nine tiles, but the one
    // starting at 16, 16 is about 22.6 away, beyond 20, which leaves 8.
    const Case cases[] = {
        {"a light in the window", 100.5f, 50.5f, 10, 0, 0, 9, 25},
        {"a light of a moved view", 1050.5f, 530.5f, 10, 950, 480, 9, 25},
        {"on a tile corner", 64, 64, 0.5f, 0, 0, 4, 16},
        {"at the window's corner", 0, 0, 20, 0, 0, 8, 16},
        {"reaching in from beyond its edge", -15, 50, 16, 0, 0, 2, 14},
        {"no radius", 100, 50, 0, 0, 0, 0, 0},
        {"not a number", nan, 50, 20, 0, 0, 0, 0},
        {"an endless radius", 100, 50, inf, 0, 0, kLitTileCount, kLitTileCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LightSource light{kLightWithoutSlot, c.x, c.y, c.radius, 1, 1, 1};
        const std::vector<uint8_t> bytes = collect_lights(std::span(&light, 1), 0, {}, c.view_x, c.view_y);
        const std::vector<uint32_t> words = lit_tile_words(bytes, c.view_x, c.view_y);
        // The first word is the number of listed tiles, and the size must match it exactly, with
        // no spare entries behind the list.
        ASSERT_EQ(words.size(), kLitTileListWord + kLitTileEntryWords * words[0]);
        EXPECT_GE(words[0], c.listed_at_least);
        EXPECT_LE(words[0], c.listed_at_most);
        const auto listed = [&](uint32_t t) { return (words[kLitTileMaskWord + t / 32] >> (t % 32)) & 1u; };
        uint32_t in_mask = 0, last = 0;
        for (uint32_t t = 0; t < kLitTileCount; ++t) in_mask += listed(t);
        EXPECT_EQ(in_mask, words[0]);
        // An entry is the tile's index followed by four words of light bits, 128 in all, which
        // matches the most lights collect_lights keeps.
        for (uint32_t k = kLitTileListWord; k < words.size(); k += kLitTileEntryWords) {
            EXPECT_TRUE(listed(words[k]));
            EXPECT_TRUE(k == kLitTileListWord || words[k] > last) << "ascending";
            last = words[k];
            EXPECT_EQ(words[k + 1], 1u) << "the one light, bit 0";
            EXPECT_EQ(words[k + 2] | words[k + 3] | words[k + 4], 0u);
        }
        // Every tile with a cell nearer the light than its radius.
        for (uint32_t t = 0; t < kLitTileCount && std::isfinite(c.radius) && std::isfinite(c.x); ++t) {
            // Tiles are 8 by 8 cells of the window, so the view's offset is added to compare them
            // with the light, whose position is in world cells.
            const float lo_x = float(int32_t(t % kLitTilesAcross * 8) + c.view_x);
            const float lo_y = float(int32_t(t / kLitTilesAcross * 8) + c.view_y);
            // Clamping the light's position to the tile gives the tile's nearest point, and a
            // light inside the tile has distance 0.
            const float dx = std::clamp(c.x, lo_x, lo_x + 8) - c.x, dy = std::clamp(c.y, lo_y, lo_y + 8) - c.y;
            if (std::sqrt(dx * dx + dy * dy) < c.radius) {
                EXPECT_TRUE(listed(t)) << "tile " << t;
            }
        }
        // The span points at this iteration's light, so the recording must happen before the
        // iteration ends.
        in.lights = std::span(&light, 1);
        pc.view_x = c.view_x;
        pc.view_y = c.view_y;
        const RecordingSink sink = record();
        ASSERT_EQ(sink.dispatches("light_cells").size(), 1u);
        // An empty list still gets one group, and a full one stops at 256.
        EXPECT_EQ(sink.dispatches("light_cells")[0].groups.x, std::clamp(words[0], 1u, 256u));
    }
}

TEST_F(RenderRecording, ProjectileLightsJoinTheListWithoutASlot) {
    // The tables start zeroed, so any type not filled in below has radius 0 and gives no light.
    auto tables = std::make_unique<FxTables>();
    FxRow& light = tables->types[3].t[4];  // words 16 to 19: red, green, blue, radius
    light.w[0] = std::bit_cast<uint32_t>(1.0f);
    light.w[1] = std::bit_cast<uint32_t>(0.5f);
    light.w[3] = std::bit_cast<uint32_t>(12.0f);
    std::vector<FProj> slots(kProjectileSlots);
    // The last word of d is i + 1, which is not zero for any slot; a zero there marks the slot as
    // free.
    const auto live = [&](uint32_t i, int type, int flags) {
        slots[i].a = {600, 300, 0, 0};
        slots[i].d = {type, 0, flags, int32_t(i) + 1};
    };
    live(7, 3, 0);
    live(8, 4, 0);                        // a type without light
    live(9, 3, fproj_flag::handed_over);  // its CPU twin carries the light
    slots[10].d = {3, 0, 0, 0};           // a free slot
    std::vector<LightSource> lights;
    // A null slot array is allowed and adds nothing.
    add_projectile_lights(nullptr, *tables, lights);
    EXPECT_TRUE(lights.empty());
    add_projectile_lights(slots.data(), *tables, lights);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].slot, kLightWithoutSlot);
    EXPECT_FLOAT_EQ(lights[0].radius, 12.0f);
    // No entity slot is in use, yet the projectile's light stays.
    const std::vector<uint8_t> bytes = collect_lights(
        lights, 0, [](uint32_t) { return true; }, 0, 0);
    uint32_t count;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 1u);
    float rec[8];
    std::memcpy(rec, bytes.data() + 16, 32);
    EXPECT_FLOAT_EQ(rec[0], 600.0f);
    // Float 5 of a record is green: the 0.5 set in the type's table has come through both steps.
    EXPECT_FLOAT_EQ(rec[5], 0.5f);
}

}  // namespace
}  // namespace kr
