// The vines and sprites kernels on lavapipe through the EntityWorld fixture:
// verlet chains over the entity passes of whole ticks, sprite instances drawn
// into the sprite layers (read back from the device), and the render laying
// those layers over the cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/recording/render_recording.h"
#include "entities/entity_runtime.h"
#include "entities/entity_test_support.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "entities/sprite_frames.h"
#include "entity_world.h"
#include "behaviours/entity_slot_uploads.h"
#include "ui/sprite_animations.h"

namespace kr {
namespace {

// Builds records and sprite instances on the CPU, runs ticks or single frames on the device, and
// compares the buffers read back with values worked out here. An instance names its record by slot
// index, so the record list and the instance list have to be built in step. Images sit one after
// another in an Atlas, and instances refer to them by word offset. Opaque pixels are looked for in
// spriteLayer0, additive ones as bytes in spriteLayer2, and the last test renders both over the
// cells.
constexpr int W = 1024, H = 576;

constexpr const char* kMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" wang_color="ff6a5a4e" />
)";

// spriteLayer0 words: bit 24 drawn, bits 26 to 31 the opacity.
constexpr uint32_t kDrawn = 1u << 24;
// The alpha byte of argb is dropped and bit 25, the glow bit, stays clear: 0xFFE01010 at full
// opacity 63 becomes 0xFDE01010.
uint32_t drawn_word(uint32_t argb, uint32_t opacity = 63) { return (opacity << 26) | kDrawn | (argb & 0xFFFFFFu); }

EntityState record_at(float x, float y, EntityKind kind = EntityKind::part) {
    EntityState e;
    e.a = {x, y, 0, 0};
    e.st.x = int32_t(kind);
    return e;
}

// Images appended to an atlas whose word 0 is blank.
struct Atlas {
    std::vector<uint32_t> words{0u};
    // The offset is taken before the pixels are appended, so it points at the first of them. The
    // caller passes width * height * frames pixels, one frame after another; nothing here checks
    // the count.
    SpriteImage add(int width, int height, const std::vector<uint32_t>& pixels, int frames = 1, int ticks = 6) {
        SpriteImage image{int(words.size()), width, height, frames, ticks};
        words.insert(words.end(), pixels.begin(), pixels.end());
        return image;
    }
    SpriteImage solid(int width, int height, uint32_t argb) {
        return add(width, height, std::vector<uint32_t>(size_t(width) * height, argb));
    }
};

// Standing and walking share one image, so movement makes no difference unless a test replaces
// walk. The offsets name the image pixel that lands on the record's position.
SpriteInstance instance_of(int slot, const SpriteImage& image, int offset_x = 0, int offset_y = 0, float z = 0) {
    SpriteInstance s;
    s.slot = slot;
    s.stand = s.walk = image;
    s.offset_x = offset_x;
    s.offset_y = offset_y;
    s.z_index = z;
    return s;
}

using World = test::EntityWorld;

// A frame without a tick at tick t.
void frame_at(World& w, int t) {
    w.tick = t;
    w.run_frame();
}
std::vector<uint32_t> layer0(World& w) { return w.read_words(w.g.spriteLayer0, size_t(W) * H); }
// Red, green and blue bytes of the additive light of cell (x, y).
std::array<int, 3> light_at(const std::vector<uint32_t>& layer2, int x, int y) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(layer2.data());
    // Three bytes per cell, packed across word borders: cell (401, 51) starts at byte 3 * (51 *
    // 1024 + 401) = 157875.
    const size_t b = 3 * (size_t(y) * W + size_t(x));
    return {bytes[b], bytes[b + 1], bytes[b + 2]};
}

TEST(EntityKernels, VerletChainsHangFromPinsAndSurfacesSwayInTheWindAndRestOnRock) {
    World w(kMaterials);
    // Rows 300 to 309, so a point resting on it has y just under 300. The ceiling below covers
    // rows 200 to 209.
    w.fill(500, 300, 200, 10, "rock");  // a floor
    w.fill(300, 200, 40, 10, "rock");   // a ceiling
    w.upload();
    std::vector<EntityState> records{record_at(10, 10)};
    // A verlet head followed by its points, laid out sideways from (x, y).
    const auto chain = [&](float x, float y, int points, float rest, bool pinned) {
        const int head = int(records.size());
        EntityState h = record_at(x, y);
        // The head stores its number of points, the slot of the first one and the rest length
        // between neighbours. The points must therefore be pushed directly after the head, in
        // order.
        h.ex = {float(points), float(head + 1), rest, kVerletHeadMarker};
        h.mv = {0.8f, 1.0f, 1.0f, 0.0f};
        if (pinned) {
            // A pinned chain starts in the state that the hook's head is expected to reach by
            // itself: ex4.x at 3 and ex7.z at 1.
            h.ex2 = {x, y, 0, 0};
            h.ex4.x = 3;
            h.ex7.z = 1;
        }
        records.push_back(h);
        for (int i = 0; i < points; ++i) {
            EntityState p = record_at(x + float(i) * rest, y);
            // Verlet points take their speed from the difference between the present and the
            // previous position; making both equal starts the chain at rest.
            p.a.z = p.a.x;
            p.a.w = p.a.y;
            p.st.w = ent_flag::not_self_moving;
            p.hp.x = 0;
            records.push_back(p);
        }
        return head;
    };
    // Slot 0 is taken, so this head is slot 1 with points 2 to 8. The next heads are 9, 18 and 26.
    const int rope = chain(200.5f, 100.5f, 7, 2.0f, true);
    const int loose = chain(560.5f, 290.5f, 8, 2.0f, false);
    // One joint to find: 4 rays, 64 cells far, 2 cells off the surface.
    const int hook = chain(320.5f, 215.5f, 7, 2.0f, false);
    // Uploaded without a pin: the kernel has to find the ceiling and write the joint into the head
    // before the chain falls away.
    records[size_t(hook)].ex4 = {1, 64, 2, 32};
    records[size_t(hook)].ex6.x = 4;
    const int windy = chain(800.5f, 100.5f, 7, 2.0f, true);
    // Apart from its place, this rope differs from the first in these two values alone, so the
    // sway checked at the end comes from them.
    records[size_t(windy)].mv.w = 1;
    records[size_t(windy)].ex6.y = 0.3f;
    w.upload_records(records);
    w.run_entity_ticks(40);

    const std::vector<EntityState> got = w.read_records();
    // Point p of a chain, and how far its points hang beside x at most.
    const auto point = [&](int head, int p) { return got[size_t(head + 1 + p)].a; };
    const auto sway = [&](int head, float x) {
        // Covers seven points, which is the length of the three ropes it is used on; the loose
        // chain has eight and is checked separately.
        float most = 0;
        for (int p = 0; p < 7; ++p) most = std::max(most, std::abs(point(head, p).x - x));
        return most;
    };
    EXPECT_FLOAT_EQ(point(rope, 0).x, 200.5f);
    EXPECT_FLOAT_EQ(point(rope, 0).y, 100.5f);
    // The rope was laid out 12 cells sideways (6 segments of 2), so a sway under half a cell means
    // that it has swung down and settled.
    EXPECT_LT(sway(rope, 200.5f), 0.5f);
    for (int i = 1; i < 7; ++i) EXPECT_NEAR(point(rope, i).y - point(rope, i - 1).y, 2.0f, 0.3f) << "segment " << i;
    for (int i = 0; i < 8; ++i) {
        EXPECT_LT(point(loose, i).y, 300.0f) << "point " << i << " above the floor";
        EXPECT_GT(point(loose, i).y, 297.0f) << "point " << i << " lying on it";
    }
    // The ray straight up meets the ceiling's lowest row, 209.
    EXPECT_EQ(got[size_t(hook)].ex4.x, 3.0f);
    EXPECT_EQ(got[size_t(hook)].ex7.z, 1.0f);
    EXPECT_FLOAT_EQ(point(hook, 0).x, 320.5f);
    // The ray from y 215.5 meets row 209, whose centre is 209.5; the pin sits 2 cells below that,
    // at 211.5.
    EXPECT_FLOAT_EQ(point(hook, 0).y, 211.5f);
    EXPECT_LT(sway(hook, 320.5f), 0.5f);
    // Six segments of 2 below the pin would end at 223.5; the bound leaves 2.5 cells of slack.
    EXPECT_GT(point(hook, 6).y, 221.0f);
    EXPECT_GT(sway(windy, 800.5f), 1.0f) << "the exposed rope is blown aside";
}

TEST(EntityKernels, ASpriteIsDrawnAtItsSlotMirroredWhenFacingLeftAndHiddenByItsFlags) {
    World w(kMaterials);
    Atlas atlas;
    // 4 x 3 pixels, each of its own colour; the origin is pixel (1, 2).
    std::vector<uint32_t> pixels;
    for (int v = 0; v < 3; ++v)
        for (int u = 0; u < 4; ++u)
            pixels.push_back(0xFF000011u | uint32_t(20 + 40 * u) << 16 | uint32_t(30 + 60 * v) << 8);
    const SpriteImage image = atlas.add(4, 3, pixels);
    // With four different columns and three different rows, a wrong flip or offset in either
    // direction shows as wrong colours and not just as a shifted outline.
    const int ox = 1, oy = 2;

    struct Case {
        const char* what;
        EntityKind kind;
        int flags, facing;
        // The same field acts differently by kind: 1.0 hides a body, while a walker is drawn in
        // full. A body at 0.5 keeps half of 63, rounded down to 31.
        float fade;   // ex10.w
        int opacity;  // 0: not drawn
    };
    const Case cases[] = {
        {"facing right", EntityKind::part, 0, 1, 0, 63},
        {"facing left", EntityKind::part, 0, -1, 0, 63},
        {"flag 8", EntityKind::body, ent_flag::freed, 1, 0, 0},
        {"creature with flag 4096", EntityKind::walker, ent_flag::hidden_creature, 1, 0, 0},
        {"body with flag 4096", EntityKind::body, ent_flag::hidden_creature, 1, 0, 63},
        {"blink-hidden", EntityKind::body, 0, 1, 1.0f, 0},
        {"half blink-hidden", EntityKind::body, 0, 1, 0.5f, 31},
        {"creature's liquid drag", EntityKind::walker, 0, 1, 1.0f, 63},
    };
    std::vector<EntityState> records;
    std::vector<SpriteInstance> list;
    // The whole expected layer, zero where nothing is drawn; the hidden cases add nothing to it.
    std::vector<uint32_t> want(size_t(W) * H, 0);
    int slot = 0;
    for (const Case& c : cases) {
        // The fractions tell floor from rounding: y 200.7 must give row 200, not 201. Sprites
        // stand 100 cells apart, so each has its own region to compare.
        const float x = 100.3f + 100.0f * float(slot), y = 200.7f;
        EntityState e = record_at(x, y, c.kind);
        e.st.y = c.facing;
        e.st.w = c.flags;
        e.ex10.w = c.fade;
        records.push_back(e);
        list.push_back(instance_of(slot, image, ox, oy));
        if (c.opacity > 0)
            for (int v = 0; v < 3; ++v)
                for (int u = 0; u < 4; ++u) {
                    // The origin lands on the floor of the position; a mirrored
                    // image is flipped about the origin's left edge.
                    const int cx = c.facing < 0 ? int(x) + ox - 1 - u : int(x) - ox + u, cy = int(y) - oy + v;
                    // At x 200, facing right would cover columns 199 to 202; facing left runs from
                    // 200 down to 197, with image column 0 at 200. The rows are 198 to 200 either
                    // way.
                    want[size_t(cy) * W + size_t(cx)] = drawn_word(pixels[size_t(v) * 4 + u], uint32_t(c.opacity));
                }
        ++slot;
    }
    w.upload_records(records);
    w.upload_sprites(list, atlas.words);
    frame_at(w, 3);
    const std::vector<uint32_t> got = layer0(w);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].what);
        int wrong = 0;
        for (int y = 190; y < 210; ++y)
            for (int x = 100 * int(k) + 90; x < 100 * int(k) + 110; ++x) {
                const size_t i = size_t(y) * W + size_t(x);
                // The count goes on past three, but just the first three wrong cells of a case are
                // printed.
                if (got[i] != want[i] && wrong++ < 3)
                    ADD_FAILURE() << "cell " << x << "," << y << ": " << std::hex << got[i] << " not " << want[i];
            }
        EXPECT_EQ(wrong, 0);
    }
    size_t drawn = 0;
    for (uint32_t word : got) drawn += word != 0;
    // Five cases have a non-zero opacity and the image has 12 pixels. The loops above look at a
    // small region round each sprite; this total catches pixels drawn outside them.
    EXPECT_EQ(drawn, 5u * 12u) << "nothing drawn elsewhere";
}

TEST(EntityKernels, TheImageFollowsMovementTheTicksAndTheAnimationBlock) {
    World w(kMaterials);
    Atlas atlas;
    // One pixel per frame: stand 2 frames of 10 ticks, walk 2 of 5, animation 3.
    const SpriteImage stand = atlas.add(1, 1, {0xFF000001u, 0xFF000002u}, 2, 10);
    // Atlas offsets follow from the order of adding: stand at word 1, walk at 3, animation at 5.
    const SpriteImage walk = atlas.add(1, 1, {0xFF000011u, 0xFF000012u}, 2, 5);
    const SpriteImage anim = atlas.add(1, 1, {0xFF000021u, 0xFF000022u, 0xFF000023u}, 3, 4);
    SpriteInstance s = instance_of(0, stand);
    s.walk = walk;

    enum Anim { none, looping, once };
    struct Case {
        int tick;
        bool moved;
        Anim anim;
        uint32_t colour;
    };
    // Animations start at tick 3 with 4 ticks per frame.
    const Case cases[] = {
        {5, false, none, 0xFF000001u},    {15, false, none, 0xFF000002u}, {25, false, none, 0xFF000001u},
        {7, true, none, 0xFF000012u},     {12, true, none, 0xFF000011u},  {15, false, looping, 0xFF000021u},
        {19, true, looping, 0xFF000022u}, {8, false, once, 0xFF000022u},  {11, false, once, 0xFF000023u},
        {40, false, once, 0xFF000023u},
    };
    // Without an animation the frame is tick / ticks per frame, modulo the frame count: standing
    // at 25 gives 25 / 10 = 2, so frame 0; walking at 7 gives 7 / 5 = 1. With one, the start is
    // subtracted first: looping at 19 gives (19 - 3) / 4 = 4, modulo 3 is frame 1, moved or not.
    // Played once at 40, the result 9 is held at the last frame, 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tick " << c.tick << (c.moved ? " moved" : "") << " animation " << c.anim);
        w.upload_records(std::vector<EntityState>{record_at(50.5f, 60.5f)});
        // Uploading afresh for each case also clears the animation block that an earlier case
        // wrote.
        std::vector<uint32_t> words = w.upload_sprites(std::vector<SpriteInstance>{s}, atlas.words);
        if (c.anim != none) {
            words[12] = uint32_t(anim.offset);
            // Ticks per frame in the high half, number of frames in the low half.
            words[13] = 4u << 16 | 3u;
            // The start tick is stored as it is for a one-shot and complemented for a loop, so one
            // word carries both the start and the mode.
            words[14] = c.anim == looping ? ~3u : 3u;
            words[15] = 1u << 16 | 1u;
            w.upload_instances(words);
        }
        // No tick runs here to record where the entity was, so the test writes the previous
        // position itself; a difference from the record's 50.5 selects the walking image.
        w.set_previous_position(0, c.moved ? 49.5f : 50.5f, 60.5f);
        frame_at(w, c.tick);
        EXPECT_EQ(w.read_words(w.g.spriteLayer0, 60 * W + 51)[60 * W + 50], drawn_word(c.colour));
    }
}

// play_entity_animation's blocks as the sprites kernel draws them: a looping walk of three frames, three ticks
// each, from tick 3, then a one-shot that holds its last frame.
TEST(SpriteAnimations, TheSpritesKernelDrawsThePlayedFramesAndHoldsAOneShotsLast) {
    constexpr uint32_t kStand = 0xFF000001u, kA = 0xFF0000A0u, kB = 0xFF0000B0u, kC = 0xFF0000C0u;
    // The top row of the sheet holds the standing pixel, the second row the colours A, B and C.
    // Walk and attack share that second row, so a difference between them comes from looping or
    // holding.
    const std::unique_ptr<Wak> wak = test::make_archive(
        {{"data/c.png", test::png_file(3, 2, {kStand, 0, 0, kA, kB, kC})},
         {"data/c.xml", R"(<Sprite filename="data/c.png">)"
                        R"(<RectAnimation name="stand" frame_count="1" frame_width="1" frame_height="1"/>)"
                        R"(<RectAnimation name="walk" pos_y="1" frame_count="3" frame_width="1" frame_height="1")"
                        R"( frame_wait="0.05"/>)"
                        R"(<RectAnimation name="attack" pos_y="1" frame_count="3" frame_width="1" frame_height="1")"
                        R"( frame_wait="0.05"/></Sprite>)"}});
    World w(kMaterials);
    GpuEntityTable table(wak.get());
    // The sprite belongs to slot 1. The instance's slot, the entity's gpu_slot and the slot passed
    // when playing must all agree on it.
    table.ents = {record_at(10.5f, 10.5f), record_at(50.5f, 60.5f)};
    SpriteInstance s = instance_of(1, sprite_image_of(*table.atlas_image("data/c.xml", "stand", true, false)));
    s.path = "data/c.xml";
    table.sprites = {s};
    w.upload_records(table.ents);
    w.upload_sprites(table.sprites, table.atlas);

    EntityRuntime world(wak.get(), nullptr);
    const int creature = world.create_entity("creature");
    world.find_entity(creature)->gpu_slot = 1;
    world.add_component(creature, "SpriteComponent", {{"image_file", "data/c.xml"}});
    std::vector<EntityState> host(kEntitySlots);
    uint32_t live = 2;
    bool batching = false;
    // Nothing in this test drains this list, so with batching off the animation's writes must
    // already be in the buffers when the next frame is drawn.
    std::vector<PendingUpload> pending;
    GpuWriteContext upload{&batching, &w.g, &pending};
    std::vector<int> slot_entities(kEntitySlots);
    std::array<std::vector<uint8_t>, 2> marks{std::vector<uint8_t>(kEntitySlots), std::vector<uint8_t>(kEntitySlots)};
    std::vector<float> hp(kEntitySlots), ctrl(kCtrlWords);
    int attacker = 0, frame = 0;
    // The spans point into the vectors above, which must stay alive and keep their size while
    // slots is in use.
    GpuSlots slots{std::span<EntityState, kEntitySlots>(host.data(), kEntitySlots), live, upload, table, slot_entities,
                   marks, hp, attacker, frame, std::span<float, kCtrlWords>(ctrl.data(), kCtrlWords), world};
    // The last two values are in words: the atlas as uploaded and all of entTex, whose own size is
    // in bytes.
    EntityUploads uploads{1, table.atlas.size(), size_t(w.g.entTex.size / 4)};
    SpriteAnimations animations(wak.get());

    const auto drawn_at = [&w](int tick) {
        frame_at(w, tick);
        return layer0(w)[60 * W + 50];
    };
    EXPECT_EQ(drawn_at(1), drawn_word(kStand));
    ASSERT_TRUE(play_entity_animation(animations, slots, uploads, creature, 1, "walk", 3, true));
    // Three ticks per frame from tick 3: tick 9 is (9 - 3) / 3 = 2, colour C, and tick 12 gives 3,
    // which wraps round to A.
    const std::pair<int, uint32_t> looping[] = {{3, kA}, {5, kA}, {6, kB}, {9, kC}, {12, kA}, {15, kB}};
    for (const auto& [tick, colour] : looping) EXPECT_EQ(drawn_at(tick), drawn_word(colour)) << "tick " << tick;
    ASSERT_TRUE(play_entity_animation(animations, slots, uploads, creature, 1, "attack", 20, false));
    // From tick 20, tick 26 reaches frame 2; tick 40 would be frame 6 and stays on C instead of
    // wrapping.
    const std::pair<int, uint32_t> once[] = {{20, kA}, {23, kB}, {26, kC}, {40, kC}, {400, kC}};
    for (const auto& [tick, colour] : once) EXPECT_EQ(drawn_at(tick), drawn_word(colour)) << "tick " << tick;
}

TEST(EntityKernels, AHigherZIndexIsDrawnBehindAndAdditivePixelsAdd) {
    World w(kMaterials);
    Atlas atlas;
    const uint32_t red = 0xFFE01010u, green = 0xFF10E010u, blue = 0xFF1010E0u, white = 0xFFF0F0F0u;
    const SpriteImage img_red = atlas.solid(2, 2, red), img_green = atlas.solid(2, 2, green);
    const SpriteImage img_blue = atlas.solid(2, 2, blue), img_white = atlas.solid(2, 2, white);
    // The alpha byte 0x03 makes these pixels additive: their colour is light to be added, not a
    // surface.
    const SpriteImage dim = atlas.solid(2, 2, 0x03204060u), bright = atlas.solid(2, 2, 0x03902010u);
    struct Put {
        float x;
        SpriteImage image;
        float z;
    };
    const Put puts[] = {
        {100, img_red, 2},  {101, img_green, 1},  // the lower z_index in front, whichever comes first
        {200, img_blue, 1}, {200, img_white, 2},
        {300, img_red, 0},  {300, img_green, 0},  // equal: the earlier instance in front
        {400, dim, 0},      {400, dim, 0},        // additive pixels add up
        {500, bright, 0},   {500, bright, 0},     // ... and saturate
        {600, img_red, 0},  {600, dim, 5},        // behind an opaque pixel: no light
        {700, img_red, 0},  {700, dim, -5},       // in front of it: light
    };
    std::vector<EntityState> records;
    std::vector<SpriteInstance> list;
    for (const Put& p : puts) {
        // The slot is the list's size before the record is pushed, so this line has to come before
        // the next one.
        list.push_back(instance_of(int(records.size()), p.image, 0, 0, p.z));
        records.push_back(record_at(p.x, 50));
    }
    w.upload_records(records);
    w.upload_sprites(list, atlas.words);
    frame_at(w, 1);
    const std::vector<uint32_t> l0 = layer0(w);
    // Three bytes for each of 1024 * 576 cells make 1769472 bytes.
    const std::vector<uint32_t> l2 = w.read_words(w.g.spriteLayer2, 1769472 / 4);
    const auto at = [&](int x) { return l0[size_t(50) * W + size_t(x)]; };
    EXPECT_EQ(at(100), drawn_word(red));
    // Red covers columns 100 and 101, green 101 and 102. They meet at 101, where green wins with z
    // 1 against 2 although it comes later in the list.
    EXPECT_EQ(at(101), drawn_word(green));
    EXPECT_EQ(at(102), drawn_word(green));
    EXPECT_EQ(at(200), drawn_word(blue));
    EXPECT_EQ(at(301), drawn_word(red));
    EXPECT_EQ(at(400), 0u) << "additive pixels stay out of layer 0";
    EXPECT_EQ(at(600), drawn_word(red));
    EXPECT_EQ(at(700), drawn_word(red));
    using Rgb = std::array<int, 3>;
    EXPECT_EQ(light_at(l2, 401, 51), (Rgb{0x40, 0x80, 0xC0}));
    // Red is 0x90 twice, 0x120, held at 0xFF; green and blue just double, to 0x40 and 0x20.
    EXPECT_EQ(light_at(l2, 500, 50), (Rgb{0xFF, 0x40, 0x20}));
    EXPECT_EQ(light_at(l2, 600, 50), (Rgb{0, 0, 0}));
    EXPECT_EQ(light_at(l2, 700, 50), (Rgb{0x20, 0x40, 0x60}));
    // The two dim sprites end at column 401, so the next cell gets no light.
    EXPECT_EQ(light_at(l2, 402, 50), (Rgb{0, 0, 0}));
}

// Returning int keeps the sums and differences in the checks below from wrapping as unsigned
// values would.
int channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFFu); }

TEST(EntityKernels, TheRenderLaysTheSpritesOverTheCells) {
    World w(kMaterials);
    w.fill(0, 300, W, H - 300, "rock");
    w.upload();
    Atlas atlas;
    const uint32_t red = 0xFFE01010u;
    const SpriteImage solid = atlas.solid(2, 2, red), light = atlas.solid(2, 2, 0x03204060u);
    // Slot 0 is an opaque sprite over rock, slot 1 an additive one over rock, slot 2 an opaque one
    // over the sky.
    w.upload_records(std::vector<EntityState>{record_at(500, 350), record_at(520, 350), record_at(500, 100)});
    w.upload_sprites(std::vector<SpriteInstance>{instance_of(0, solid), instance_of(1, light), instance_of(2, solid)},
                     atlas.words);
    frame_at(w, 1);
    // The render reads the simulation's copy of the control block; no HUD, no
    // material textures.
    w.g.copy_now(w.g.ctrl, 0, w.g.ctrlR, 0, w.g.ctrlR.size);
    w.g.zero_now(w.g.overlay, 0, w.g.overlay.size);
    w.g.zero_now(w.g.matTexIndex, 0, w.g.matTexIndex.size);
    const auto render = [&](uint32_t flags) {
        // The picture has the window's size and the zoom is 1, so pixel (x, y) shows cell (x, y).
        w.pc.ow = W;
        w.pc.oh = H;
        w.pc.scale = 16;
        RenderInputs in;
        in.zoom = 1;
        in.flags = flags;
        RenderFrame frame;
        w.g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(w.g, SetRole::render);
            record_render(sink, w.g, w.pc, in, frame);
        });
        return w.read_words(w.g.outPix, size_t(W) * H);
    };
    const auto pixel = [](const std::vector<uint32_t>& picture, int x, int y) { return picture[size_t(y) * W + x]; };
    // A material takes 12 words in mats; the first is compared as its colour.
    const uint32_t rock = w.mats[size_t(w.material("rock")) * 12];

    const std::vector<uint32_t> flat = render(4 | 8);  // no light, fog of war or glow
    EXPECT_EQ(pixel(flat, 500, 350) & 0xFFFFFFu, red & 0xFFFFFFu) << "over rock";
    EXPECT_EQ(pixel(flat, 501, 101) & 0xFFFFFFu, red & 0xFFFFFFu) << "over the sky";
    EXPECT_EQ(pixel(flat, 540, 350) & 0xFFFFFFu, rock & 0xFFFFFFu);
    // The far corner of the additive sprite, which covers cells 520 to 521 by 350 to 351.
    const uint32_t lit = pixel(flat, 521, 351);
    const std::array<int, 3> shifts{16, 8, 0}, adds{0x20, 0x40, 0x60};
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(channel(lit, shifts[k]), channel(rock, shifts[k]) + adds[k], 1) << "channel at bit " << shifts[k];

    // Under the rock the light is dim: a sprite pixel is darkened like the
    // cells round it, unless it glows (bit 25 of its layer word).
    const std::vector<uint32_t> dark = render(1 | 4 | 8);
    // The sprite lies 50 rows below the rock's surface; its red of 0xE0, 224, must come out under
    // 112.
    EXPECT_LT(channel(pixel(dark, 500, 350), 16), channel(red, 16) / 2);
    const uint32_t glowing = drawn_word(red) | 1u << 25;
    // render records the render passes alone and does not draw the sprites again, so the patched
    // word is still there when it is read. It must be written after the dark picture is taken, or
    // that one would show the glow too.
    w.g.upload(w.g.spriteLayer0, (size_t(350) * W + 500) * 4, &glowing, 4);
    EXPECT_EQ(pixel(render(1 | 4 | 8), 500, 350) & 0xFFFFFFu, red & 0xFFFFFFu);
}

}  // namespace
}  // namespace kr
