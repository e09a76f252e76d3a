// The screen overlays: the death band's fade, pause over death, the help
// screen and its hint, the statistics line, the brush labels and the crosshair.
#include <gtest/gtest.h>

#include "hud_fixture.h"

namespace kr {
namespace {

// Sets up one HUD state at a time, draws it on a fresh fixture canvas and reads the result back,
// as single pixels or as text through shows(). States that differ by a value run through a table
// of cases, with a new fixture per case so that nothing drawn earlier is left over. shows() checks
// just the pixels of the text it is given, so a longer text with the same beginning passes too.
// Right-aligned texts are located by the text_width of the expected line.
constexpr uint32_t kGrey = pack_argb(190, 190, 200, 255);

TEST(HudOverlays, DeathBandFadesWithTheCountdown) {
    struct Case {
        int32_t countdown;
        uint32_t alpha;
    } cases[] = {{10, 40}, {50, 200}, {150, 200}};
    // The cases fit an alpha of 4 times the countdown, held at 200: 10 gives 40, 50 gives 200 and
    // 150 still gives 200.
    for (const Case& c : cases) {
        HudFixture h(640, 360);
        h.frame.world_mode = true;
        h.frame.mouse_x = -1;
        h.frame.respawn_countdown = c.countdown;
        h.draw();
        EXPECT_EQ(h.at(2, 360 / 2 - 60), c.alpha << 24) << c.countdown;
        EXPECT_TRUE(h.shows(320 - h.canvas.text_width("YOU DIED", 6) / 2, 140, "YOU DIED", 6,
                            pack_argb(220, 40, 40, 255)));
    }
}

TEST(HudOverlays, PauseDrawsOverTheDeathScreen) {
    HudFixture h(640, 360);
    h.frame.world_mode = true;
    h.frame.paused = true;
    h.frame.respawn_countdown = 100;
    h.draw();
    // The title keeps its opaque white, which a veil drawn after it would darken.
    EXPECT_TRUE(h.shows(320 - h.canvas.text_width("PAUSED", 6) / 2, 140, "PAUSED", 6, 0xFFFFFFFFu));
    // The band (black of alpha 200) under the veil (black of alpha 90): 200 + (165 x 200) div 255.
    EXPECT_EQ(h.at(2, 130), 219u << 24);
}

TEST(HudOverlays, HelpScreenOrItsHint) {
    for (bool help : {false, true}) {
        HudFixture h(1280, 720);
        h.frame.world_mode = true;
        h.frame.has_player = true;
        h.frame.show_help = help;
        h.frame.mouse_x = -1;
        h.draw();
        const int32_t hint_x = 1280 - h.canvas.text_width("F1 help", 1) - 14;
        EXPECT_EQ(h.shows(hint_x, 702, "F1 help", 1, kGrey), !help);
        // The rows start at y 148 and are 24 apart, so these two, rows 4 and 20, are looked for at
        // y 244 and 628.
        EXPECT_EQ(h.shows(320, 148 + 24 * 4, "LMB   fire the spark bolt", 2, 0xFFFFFFFFu), help);
        EXPECT_EQ(h.shows(320, 148 + 24 * 20, "Esc   quit", 2, 0xFFFFFFFFu), help);
    }
}

TEST(HudOverlays, StatisticsLineDividesTheGpuTimeBySteps) {
    struct Case {
        int32_t speed;
        const char* line;
    } cases[] = {{4, "sim x4  GPU 8.00 ms (2.000/tick)  16.7 ms/frame  60 fps"},
                 {1, "sim x1  GPU 8.00 ms (8.000/tick)  16.7 ms/frame  60 fps"},
                 {0, "sim x0  GPU 8.00 ms (8.000/tick)  16.7 ms/frame  60 fps"}};
    // The GPU time is divided by the speed, but by no less than 1: 8 ms at speed 4 is 2.000 a
    // tick, and speed 0 shows 8.000 like speed 1.
    for (const Case& c : cases) {
        HudFixture h(1280, 720);
        h.frame.world_mode = true;
        h.frame.show_perf = true;
        h.frame.sim_speed = c.speed;
        h.frame.gpu_ms = 8;
        h.frame.frame_ms = 16.66;
        h.frame.fps = 59.9;
        h.frame.mouse_x = -1;
        h.draw();
        const int32_t x = 1280 - h.canvas.text_width(c.line, 2) - 14;
        EXPECT_TRUE(h.shows(x, 14, c.line, 2, pack_argb(255, 220, 120, 255))) << c.line;
    }
}

TEST(HudOverlays, BrushLabelsAreCutToEightBytes) {
    const char* names[8] = {"sandstone", "water", "oil", "lava", "acid", "rock", "wood", "fire"};
    const uint32_t colours[8] = {0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u,
                                 0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u};
    for (bool named : {true, false}) {
        HudFixture h(640, 360);
        h.frame.world_mode = false;  // the sandbox: the palette shows
        if (named) {
            h.frame.brush_names = names;
            h.frame.brush_colours = colours;
        }
        h.draw();
        EXPECT_EQ(h.shows(16, 59, named ? "1 sandston" : "1 ", 1, 0xFFFFFFFFu), true) << named;
        if (named) {
            // The check above would also pass for the uncut name, since it ignores extra pixels;
            // this one fails if the ninth letter is drawn.
            EXPECT_FALSE(h.shows(16, 59, "1 sandstone", 1, 0xFFFFFFFFu));
        }
        // Without a colour list the swatch falls back to white, as the label falls back to the
        // bare number.
        EXPECT_EQ(h.at(20, 40), named ? 0xFF102030u : 0xFFFFFFFFu);
    }
}

TEST(HudOverlays, CrosshairHidesWhenDraggingPausedOrOutside) {
    struct Case {
        int32_t mouse_x;
        bool paused, dragging, shown;
    } cases[] = {{100, false, false, true}, {100, true, false, false}, {100, false, true, false}, {-1, false, false, false}};
    for (const Case& c : cases) {
        HudFixture h(640, 360);
        h.frame.world_mode = true;
        h.frame.mouse_x = c.mouse_x;
        h.frame.mouse_y = 100;
        h.frame.paused = c.paused;
        h.frame.dragging = c.dragging;
        h.draw();
        // The pixel lies 8 left of the mouse and 1 above it, on an arm of the crosshair. Comparing
        // the match with c.shown covers shown and hidden cases in one check; a mouse_x of -1 hides
        // it although mouse_y is inside.
        EXPECT_EQ(h.at(92, 99) == pack_argb(255, 255, 255, 230), c.shown) << c.mouse_x << c.paused << c.dragging;
        EXPECT_EQ(h.at(100, 100) >> 24, c.paused ? 90u : 0u);  // the gap at the centre
    }
}

}  // namespace
}  // namespace kr
