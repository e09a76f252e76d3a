// The projectiles kernel on lavapipe: live FProj slots drawn into spriteLayer0
// from their packed types, the sprite frame of their age centred on the
// position and turned along the velocity, or one cell of the type's colour.
// The slots are uploaded and the frames run paused, so proj_spawn does not
// run and nothing moves them; the one tick that runs draws before proj_step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "projectile_draw_support.h"

namespace kr {
namespace {

constexpr int W = 1024, H = 576;
constexpr int kViewX = 3000, kViewY = -200;  // window cell (x, y) is world cell (x + kViewX, y + kViewY)

constexpr const char* kMaterials = R"(<CellData name="air" />)";

// The spriteLayer0 word of a pixel: opacity alpha >> 2, glowing bit 25, drawn bit 24.
uint32_t layer_word(uint32_t argb, bool glowing = false) {
    return (argb >> 26) << 26 | (glowing ? 1u << 25 : 0u) | 1u << 24 | (argb & 0xFFFFFFu);
}

// Differences between two layers, the first few spelled out.
std::string layer_diff(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got) {
    std::string out;
    int wrong = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i]) continue;
        if (++wrong <= 8) {
            char line[96];
            std::snprintf(line, sizeof line, "(%zu, %zu): want %08x got %08x\n", i % W, i / W, want[i], got[i]);
            out += line;
        }
    }
    return wrong == 0 ? "" : std::to_string(wrong) + " cells differ\n" + out;
}

struct PausedFrame : test::ProjectileWorld {
    PausedFrame() : ProjectileWorld(kMaterials) {
        pc.view_x = kViewX;
        pc.view_y = kViewY;
    }
    std::vector<uint32_t> draw(const std::vector<FProj>& slots) {
        upload_slots(slots);
        run_frame();
        return sprite_layer0();
    }
};

// A 4 x 3 sprite of two frames, every pixel of its own colour; pixel (0, 0) of
// frame 0 is half transparent, pixel (3, 2) of frame 1 transparent.
constexpr int kSpriteW = 4, kSpriteH = 3;
uint32_t sprite_pixel(int frame, int u, int v) {
    if (frame == 0 && u == 0 && v == 0) return 0x80402010u;
    if (frame == 1 && u == 3 && v == 2) return 0x00FFFFFFu;
    return 0xFF000000u | uint32_t(40 + 50 * u) << 16 | uint32_t(30 + 60 * v) << 8 | uint32_t(frame == 0 ? 7 : 200);
}

ProjectileKind sprite_kind(bool additive) {
    ProjectileKind k;
    for (int f = 0; f < 2; ++f)
        for (int v = 0; v < kSpriteH; ++v)
            for (int u = 0; u < kSpriteW; ++u) k.sprite_pixels.push_back(sprite_pixel(f, u, v));
    k.sprite_width = kSpriteW;
    k.sprite_height = kSpriteH;
    k.sprite_frame_count = 2;
    k.sprite_frame_wait = 5;
    k.additive = additive;
    return k;
}

TEST(ProjectileKernels, DrawsSpriteFrameAtThePosition) {
    PausedFrame w;
    const int plain = w.add_type(sprite_kind(false));
    const int additive = w.add_type(sprite_kind(true));

    // Window positions chosen so that pixel centres fall on cell centres: the
    // even width centred on a whole x, the odd height on a half y (swapped
    // when turned a quarter).
    struct Case {
        const char* what;
        int type;
        float x, y, vx, vy, age;
        int frame;
        float cos, sin;  // the turn the kernel must apply
    };
    const Case cases[] = {
        {"frame 1 at age 7, moving right", plain, 100, 200.5f, 1, 0, 7, 1, 1, 0},
        {"frame 0 again at age 12, at rest", plain, 200, 200.5f, 0, 0, 12, 0, 1, 0},
        {"moving down: a quarter turn", plain, 300.5f, 200, 0, 2, 0, 0, 0, 1},
        {"moving left: a half turn", plain, 400, 300.5f, -0.5f, 0, 6, 1, -1, 0},
        {"additive: glowing", additive, 500, 200.5f, 1, 0, 0, 0, 1, 0},
        {"over the window's left edge", plain, 1, 100.5f, 1, 0, 0, 0, 1, 0},
        {"over the window's bottom right corner", plain, W - 1, H - 0.5f, 1, 0, 0, 0, 1, 0},
    };
    std::vector<FProj> slots;
    std::vector<uint32_t> want(size_t(W) * H, 0);
    int serial = 1;
    for (const Case& c : cases) {
        // Every other slot, so neighbouring lanes and strides both take part.
        slots.resize(slots.size() + 1);
        slots.push_back(test::live_projectile(c.type, serial++, c.x + kViewX, c.y + kViewY, c.vx, c.vy, c.age));
        for (int v = 0; v < kSpriteH; ++v)
            for (int u = 0; u < kSpriteW; ++u) {
                const uint32_t argb = sprite_pixel(c.frame, u, v);
                const float ox = float(u) + 0.5f - kSpriteW / 2.0f, oy = float(v) + 0.5f - kSpriteH / 2.0f;
                const int cx = int(std::floor(c.x + c.cos * ox - c.sin * oy));
                const int cy = int(std::floor(c.y + c.sin * ox + c.cos * oy));
                if ((argb >> 26) == 0 || cx < 0 || cy < 0 || cx >= W || cy >= H) continue;
                want[size_t(cy) * W + size_t(cx)] = layer_word(argb, c.type == additive);
            }
    }
    // Neither a slot handed over to its CPU twin nor a free one is drawn.
    FProj handed = test::live_projectile(plain, serial++, 600 + kViewX, 200 + kViewY, 1, 0);
    handed.d.z = fproj_flag::handed_over;
    FProj free_slot = test::live_projectile(plain, 0, 700 + kViewX, 200 + kViewY, 1, 0);
    slots.push_back(handed);
    slots.push_back(free_slot);
    // One far in the last stride of the table.
    std::vector<FProj> last{test::live_projectile(plain, serial++, 800 + kViewX, 400.5f + kViewY, 1, 0)};
    for (int v = 0; v < kSpriteH; ++v)
        for (int u = 0; u < kSpriteW; ++u)
            want[size_t(399 + v) * W + size_t(798 + u)] = layer_word(sprite_pixel(0, u, v));
    w.upload_slots(last, kProjectileSlots - 1);

    EXPECT_EQ(layer_diff(want, w.draw(slots)), "");
}

// A cell is covered when its centre, turned back by the flight angle, lies in
// the frame's rectangle; the cells close to its edges may go either way.
TEST(ProjectileKernels, TurnedSpriteCoversItsRectangle) {
    PausedFrame w;
    ProjectileKind solid;
    solid.sprite_width = 7;
    solid.sprite_height = 2;
    solid.sprite_pixels.assign(7 * 2, 0xFF3070B0u);
    const int type = w.add_type(solid);
    const float degrees[] = {30, 45, 100, 200, 300, 359};
    std::vector<FProj> slots;
    for (size_t k = 0; k < std::size(degrees); ++k) {
        const float r = degrees[k] * 3.14159265f / 180;
        slots.push_back(test::live_projectile(type, int(k) + 1, 100.3f + 50 * float(k) + kViewX, 300.6f + kViewY,
                                              2 * std::cos(r), 2 * std::sin(r)));
    }
    const std::vector<uint32_t> got = w.draw(slots);
    for (size_t k = 0; k < std::size(degrees); ++k) {
        SCOPED_TRACE(std::to_string(degrees[k]) + " degrees");
        const float r = degrees[k] * 3.14159265f / 180;
        const float cx = 100.3f + 50 * float(k), cy = 300.6f;
        int drawn = 0;
        for (int y = 285; y < 315; ++y)
            for (int x = int(cx) - 15; x < int(cx) + 15; ++x) {
                const float px = float(x) + 0.5f - cx, py = float(y) + 0.5f - cy;
                const float along = std::abs(std::cos(r) * px + std::sin(r) * py) - 3.5f;
                const float across = std::abs(std::cos(r) * py - std::sin(r) * px) - 1.0f;
                const uint32_t word = got[size_t(y) * W + size_t(x)];
                drawn += word != 0 ? 1 : 0;
                if (along < -0.01f && across < -0.01f) {
                    EXPECT_EQ(word, layer_word(0xFF3070B0u)) << "inside at (" << x << ", " << y << ")";
                } else if (along > 0.01f || across > 0.01f) {
                    EXPECT_EQ(word, 0u) << "outside at (" << x << ", " << y << ")";
                }
            }
        EXPECT_NEAR(drawn, 14, 4);
    }
}

TEST(ProjectileKernels, ColourCellWithoutSprite) {
    PausedFrame w;
    ProjectileKind plain, additive, no_sprite;
    plain.colour = 0xFF123456u;
    additive.colour = 0xFF654321u;
    additive.additive = true;
    no_sprite.no_sprite_component = true;
    const int t_plain = w.add_type(plain), t_additive = w.add_type(additive), t_none = w.add_type(no_sprite);

    std::vector<uint32_t> want(size_t(W) * H, 0);
    const std::vector<FProj> slots{
        test::live_projectile(t_plain, 1, 100.7f + kViewX, 50.2f + kViewY, 1, 1),
        test::live_projectile(t_additive, 2, 200.1f + kViewX, 60.9f + kViewY, 0, 0),
        test::live_projectile(t_none, 3, 300.5f + kViewX, 70.5f + kViewY, 0, 0),
        test::live_projectile(t_plain, 4, -0.5f + kViewX, 80.5f + kViewY, 0, 0),      // just left of the window
        test::live_projectile(t_plain, 5, 400.5f + kViewX, H + 0.5f + kViewY, 0, 0),  // just below it
        test::live_projectile(t_plain, 6, 1e9f, 1e9f, 0, 0),                          // far away
    };
    want[50 * W + 100] = layer_word(0xFF123456u);
    want[60 * W + 200] = layer_word(0xFF654321u, true);
    EXPECT_EQ(layer_diff(want, w.draw(slots)), "");

    // Ticks draw the same: the projectiles kernel runs before the step moves anything.
    w.run_ticks(1);
    EXPECT_EQ(layer_diff(want, w.sprite_layer0()), "");
}

}  // namespace
}  // namespace kr
