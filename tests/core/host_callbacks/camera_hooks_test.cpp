// The scripts' camera, mouse, screen and input hooks: the scripted camera,
// the picture mapping of the mouse, the GUI scale, the plain text size, the
// camera bounds, the screen shake word, the key edges and the spawn point.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/glue/camera_hooks.h"
#include "core/glue/input_hooks.h"
#include "core/glue/player_hooks.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/window_input.h"
#include "entities/entity_host_hooks.h"
#include "entities/runtime_callbacks.h"
#include "gpu/fx_control.h"
#include "gpu/gpu_context.h"
#include "gpu_slots_fixture.h"
#include "ui/bitmap_font.h"
#include "ui/ui_scale.h"

namespace kr {
namespace {

struct HostCallbacksCamera : ::testing::Test {
    ViewState view;
    WindowInput input;
    // While this is true, uploads are collected in the pending list instead of being recorded,
    // which lets the tests read them without a GPU. The upload context holds pointers to this
    // flag, the GPU context and the list, so all three are declared before it.
    bool batching = true;
    std::vector<PendingUpload> pending;
    GpuContext g;
    GpuWriteContext upload{&batching, &g, &pending};
    EntityHostHooks hooks;
    RuntimeCallbacks callbacks;
    BitmapFont white_font;  // without a texture until a test gives it one

    HostCallbacksCamera() {
        g.fxCtl.buf = reinterpret_cast<VkBuffer>(uintptr_t{1});  // never used: batched writes only check the range
        g.fxCtl.size = kFxControlBytes;
        attach_camera_hooks(view, input, {upload, g.fxCtl}, white_font, hooks, callbacks);
    }
};

TEST_F(HostCallbacksCamera, FreeCameraStaysWhereItIsUntilAPositionIsSet) {
    view.camera.cam_x = 140;
    view.camera.cam_y = -60;
    // Taking over the camera copies its present position into the target, so the picture does not
    // jump to an old target before a script sets one.
    hooks.set_camera_free(true);
    EXPECT_TRUE(view.camera.scripted);
    EXPECT_EQ(view.camera.target_x, 140);
    EXPECT_EQ(view.camera.target_y, -60);
    hooks.set_camera_pos(7.5, 8.25);
    EXPECT_EQ(view.camera.target_x, 7.5);
    EXPECT_EQ(view.camera.target_y, 8.25);
    hooks.set_camera_free(false);
    EXPECT_FALSE(view.camera.scripted);
    // Giving the camera back clears only the flag; the last target remains.
    EXPECT_EQ(view.camera.target_x, 7.5);
}

TEST_F(HostCallbacksCamera, MouseAndScreenFollowThePictureMappingAndTheGuiScale) {
    view.scale = 2;
    view.crop_x = 10;
    view.crop_y = 4;
    view.view_x = 1000;
    view.view_y = -300;
    input.mouse_x = 30;
    input.mouse_y = 16;
    double x = 0, y = 0;
    // The crop is added before dividing by the picture's scale: 1000 + (30 + 10) / 2 = 1020 and
    // -300 + (16 + 4) / 2 = -290.
    hooks.mouse_world_pos(x, y);
    EXPECT_EQ(x, 1020);
    EXPECT_EQ(y, -290);

    // width x 2.8 / 2000: 1.4 -> 1, 1.75 -> 2, 2.8 -> 3; a tiny window still has scale 1.
    struct Case {
        int width;
        int scale;
    };
    for (const Case& c : std::vector<Case>{{1000, 1}, {1250, 2}, {2000, 3}, {100, 1}, {0, 1}})
        EXPECT_EQ(ui_scale(c.width), c.scale) << c.width;
    input.client_width = 2000;
    input.client_height = 1200;
    // Screen positions use the GUI scale alone, without the crop or the picture's scale of 2. A
    // width of 2000 gives scale 3, so the mouse is at 30 / 3 = 10 and 16 / 3, and the screen
    // measures 2000 / 3 by 1200 / 3 = 400.
    hooks.mouse_screen_pos(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_DOUBLE_EQ(y, 16 / 3.0);
    hooks.screen_dimensions(x, y);
    EXPECT_DOUBLE_EQ(x, 2000 / 3.0);
    EXPECT_EQ(y, 400);
}

TEST_F(HostCallbacksCamera, TextWithoutTheHudFontIsSixByEightABytes) {
    double w = 0, h = 0;
    // Two bytes of 6 at scale 2 make 24 wide, and the height is 8 * 2 = 16. An empty text has no
    // width but keeps the height of a line.
    hooks.text_dimensions("ab", 2, w, h);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 16);
    hooks.text_dimensions("", 1, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 8);
}

TEST_F(HostCallbacksCamera, TextWithTheHudFontUsesItsMetrics) {
    // One pixel of texture is enough for the font to count as loaded; the hooks were attached
    // before this, so they must look at the font at each call.
    white_font.texture.width = white_font.texture.height = 1;
    white_font.texture.pixels = {0xFFFFFFFFu};
    white_font.line_height = 9;
    white_font.char_space = 1;
    white_font.word_space = 3;
    white_font.glyphs['a'].present = true;
    white_font.glyphs['a'].width = 5;
    double w = 0, h = 0;
    hooks.text_dimensions("a?", 2, w, h);  // '?' has no glyph: the word space
    // The character space follows each character, the last one included: (5 + 1) + (3 + 1) = 10,
    // doubled by the scale to 20. The height is the line height of 9 doubled.
    EXPECT_EQ(w, 2 * (5 + 1 + 3 + 1));
    EXPECT_EQ(h, 18);
}

TEST_F(HostCallbacksCamera, BoundsAreTheWholeCellWindow) {
    view.view_x = -512;
    view.view_y = 77;
    view.crop_x = 33;
    double x = 0, y = 0, w = 0, h = 0;
    callbacks.camera_bounds(x, y, w, h);
    // The crop of 33 does not move the bounds: they start at the view's corner and span the full
    // 1024 by 576 cells.
    EXPECT_EQ(std::vector<double>({x, y, w, h}), std::vector<double>({-512, 77, 1024, 576}));
}

TEST_F(HostCallbacksCamera, ShakeWritesItsWordNeverBelowZero) {
    struct Case {
        double strength;
        int32_t word;
    };
    // The word is the strength times 1500 with the fraction cut off: 0.5 gives 750, and 0.0013
    // gives 1.95 and so 1. A negative strength ends at 0, and one too large for the word at the
    // greatest int32 value.
    const std::vector<Case> cases{{0.5, 750}, {0.0013, 1}, {-2, 0}, {1e12, INT32_MAX}};
    for (const Case& c : cases) callbacks.screenshake(c.strength);
    // Each call queues its own 4 byte write, in call order, so the cases can be matched by index.
    ASSERT_EQ(pending.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(pending[i].dst, &g.fxCtl);
        EXPECT_EQ(pending[i].offset, 4u);
        int32_t word = -1;
        ASSERT_EQ(pending[i].bytes.size(), 4u);
        std::memcpy(&word, pending[i].bytes.data(), 4);
        EXPECT_EQ(word, cases[i].word) << cases[i].strength;
    }
}

TEST(HostCallbacksKeys, KeysOutsideTheMapAreUpAndEveryOtherModeAsksForRelease) {
    FrameState frame;
    EntityHostHooks hooks;
    attach_input_hooks(frame, hooks);
    frame.keys.keys_before[40] = 1;  // released this tick
    frame.keys.keys_now[41] = 1;     // pressed this tick
    // Down in both ticks means held: mode 0 reports it, while mode 1, which asks for a press in
    // this tick, does not.
    frame.keys.buttons_now[1] = frame.keys.buttons_before[1] = 1;
    struct Case {
        int key, mode;
        bool result;
    };
    // Mode 0 asks whether the key is down and mode 1 whether it has just gone down. Key 40 was
    // down only before and key 41 only now, so each edge is true for just one of them, and mode 7
    // acts like mode 2.
    for (const Case& c : std::vector<Case>{{512, 0, false},
                                           {-1, 0, false},
                                           {40, 0, false},
                                           {40, 2, true},
                                           {40, 7, true},
                                           {40, 1, false},
                                           {41, 0, true},
                                           {41, 1, true},
                                           {41, 2, false}})
        EXPECT_EQ(hooks.key_state(c.key, c.mode), c.result) << c.key << " mode " << c.mode;
    EXPECT_TRUE(hooks.mouse_button_state(1, 0));
    EXPECT_FALSE(hooks.mouse_button_state(1, 1));
    EXPECT_FALSE(hooks.mouse_button_state(8, 0));
    EXPECT_FALSE(hooks.mouse_button_state(-1, 0));
}

TEST(HostCallbacksPlayer, SpawnPointIsRoundedHalvesAwayFromZeroIntoSlotZero) {
    test::SlotsFixture f;
    EntityHostHooks hooks;
    attach_player_hooks(f.slots, hooks);
    hooks.set_player_spawn_location(10, 20);  // no player slot yet: nothing
    EXPECT_TRUE(f.pending.empty());

    f.add(test::record_of_kind(EntityKind::player));
    // Both values are halves, to tell the rounding apart: -2.5 becomes -3, where rounding to even
    // would give -2, and 7.5 becomes 8.
    hooks.set_player_spawn_location(-2.5, 7.5);
    EXPECT_EQ(f.host[0].x.z, -3);
    EXPECT_EQ(f.host[0].x.w, 8);
    // A single write of 8 bytes covers the z and w lanes together and leaves the rest of the
    // player's record on the GPU alone.
    EXPECT_EQ(f.ent_writes(), (std::vector<std::pair<uint64_t, size_t>>{{ent_offset::x + ent_offset::lz, 8}}));
}

}  // namespace
}  // namespace kr
