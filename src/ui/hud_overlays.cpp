// The screen-wide overlays: the brush palette, the death and pause screens,
// the help screen or its hint, the statistics line, the debug lines and the
// crosshair.
#include <algorithm>
#include <string>

#include "ui/hud_painter.h"

namespace kr {
namespace {

// The help loop in draw_screen_overlays reads entries by a fixed count of 20, so a line added here
// needs that bound raised, and a line removed needs it lowered to avoid reading past the end.
const char* const kHelpLines[] = {
    "A / D, arrows   walk",
    "W, Up, Space   jump (hold in the air to levitate)",
    "mouse   aim, the camera leans toward it",
    "LMB   fire the spark bolt",
    "E   pick up / open the item next to you",
    "F   kick (melee swing, throws crates and barrels)",
    "B   brush mode: paint materials with the mouse (keys 1-8)",
    "5-8   flasks (LMB pour, RMB throw)",
    "Tab, I   inventory: drag spells and wands (spells only in a workshop)",
    "RMB   throw the item in the hand,  Q  drop it",
    "F2   free camera: WASD, [ ] speed, T teleport, G 10000 gold, no fog",
    "F8   debug mode: wand editing everywhere, K test wand, C spell panel (type to filter, click to spawn)",
    "F9   save the last 20 s (clips folder),  F11  clip editor: cut and save a GIF",
    "F10  performance report of the last 20 s (perf folder)",
    "P   pause",
    "F3   debug info, entity ids",
    "F4   lighting on / off",
    "F5   sky debug view",
    "F1   this help",
    "Esc   quit",
};

constexpr uint32_t kGold = pack_argb(255, 220, 120, 255);
constexpr uint32_t kGrey = pack_argb(190, 190, 200, 255);
constexpr uint32_t kGreen = pack_argb(160, 255, 160, 255);

// Measures the text at the scale it is drawn with, then moves it left of the middle by half that
// width: on a canvas 1280 wide, a text of 200 starts at 540.
void centred(const HudPainter& p, int32_t y, const std::string& s, int32_t scale, uint32_t colour) {
    p.text(p.W / 2 - p.canvas.text_width(s, scale) / 2, y, s, scale, colour);
}

// The width is measured at scale 2, the scale used for drawing, so the text ends 14 pixels before
// the right edge however long the line gets. At W = 1280 a text of 300 starts at 966.
void right_aligned(const HudPainter& p, int32_t y, const std::string& s, uint32_t colour) {
    p.text(p.W - p.canvas.text_width(s, 2) - 14, y, s, 2, colour);
}

}  // namespace

// In world mode the palette shows only while brush mode is on; outside world mode it is drawn
// regardless of brush_mode.
void draw_brush_palette(const HudPainter& p) {
    const HudFrame& f = p.frame;
    if (f.world_mode && !f.brush_mode) return;
    // T is the top of the heading and Y the top of the swatches. The other rows are offsets from
    // these two, so the whole palette moves with T.
    const int32_t T = f.world_mode ? 120 : 14, Y = T + 24;
    p.text(14, T, f.world_mode ? "BRUSH MODE (B to leave)" : "SANDBOX", 2, kGold);
    for (int32_t j = 0; j < 8; ++j) {
        // The pitch of 74 is a swatch of 66, a 2-pixel border on either side and a gap of 4, so
        // swatch 7 starts at x = 532.
        const int32_t x = 14 + 74 * j;
        // Drawn first and 2 pixels larger on each side than the swatch and label strip together
        // (20 + 10 high), so what stays visible is a border, white for the chosen brush.
        p.canvas.fill_rect(x - 2, Y - 2, 70, 34, j == f.brush_choice ? pack_argb(255, 255, 255, 230) : pack_argb(0, 0, 0, 160));
        p.canvas.fill_rect(x, Y, 66, 20, f.brush_colours ? f.brush_colours[j] : 0xFFFFFFFFu);
        p.canvas.fill_rect(x, Y + 20, 66, 10, pack_argb(0, 0, 0, 180));
        std::string label = std::to_string(j + 1) + " ";
        // Both the name table and a single entry may be null, which leaves just the number. A name
        // is cut to 8 bytes to keep the label near its swatch.
        if (f.brush_names && f.brush_names[j]) label += std::string(f.brush_names[j]).substr(0, 8);
        p.text(x + 2, T + 45, label, 1, 0xFFFFFFFFu, false);
    }
    p.text(14, T + 64, "LMB paint  RMB erase  wheel = size " + std::to_string(f.brush_size), 1, kGrey);
}

// The blocks are independent and later ones cover earlier ones: with several states on at once,
// the pause veil darkens the death banner and the help box lies over both.
void draw_screen_overlays(const HudPainter& p) {
    const HudFrame& f = p.frame;
    const int32_t W = p.W, H = p.H;
    if (f.respawn_countdown > 0) {
        // The band holds alpha 200 while the countdown is 50 or more, then fades by 4 per step: 10
        // left gives 40. Widening to 64 bits before multiplying keeps a large countdown from
        // overflowing.
        const int64_t alpha = std::min<int64_t>(4 * int64_t(f.respawn_countdown), 200);
        p.canvas.fill_rect(0, H / 2 - 60, W, 90, pack_argb(0, 0, 0, uint32_t(alpha)));
        centred(p, H / 2 - 40, "YOU DIED", 6, pack_argb(220, 40, 40, 255));
        centred(p, H / 2 + 6, "respawning at the start", 2, kGrey);
    }
    if (f.paused) {
        p.canvas.fill_rect(0, 0, W, H, pack_argb(0, 0, 0, 90));
        centred(p, H / 2 - 40, "PAUSED", 6, 0xFFFFFFFFu);
    }
    // The hint stands in for the help box, so the two do not appear together. In world mode it
    // also needs a player.
    if (f.show_help) {
        p.canvas.fill_rect(300, 120, 680, 470, pack_argb(0, 0, 0, 215));
        p.canvas.draw_rect(300, 120, 680, 470, pack_argb(255, 255, 255, 160));
        p.text(320, 134, "CONTROLS", 3, kGold);
        for (int32_t k = 1; k <= 20; ++k) p.text(320, 148 + 24 * k, kHelpLines[k - 1], 2);
    } else if (f.has_player || !f.world_mode) {
        p.text(W - p.canvas.text_width("F1 help", 1) - 14, H - 18, "F1 help", 1, kGrey);
    }
    if (f.show_debug || f.show_perf) {
        // The GPU time covers all the ticks of a frame, so it is divided by the speed: 8 ms at
        // speed 4 reads 2.000/tick. Speeds below 2 divide by 1, which also keeps a speed of 0 from
        // dividing by zero.
        const double d = f.sim_speed >= 2 ? double(f.sim_speed) : 1.0;
        const std::string line = "sim x" + std::to_string(f.sim_speed) + "  GPU " + format_number("%.2f", f.gpu_ms) +
                                 " ms (" + format_number("%.3f", f.gpu_ms / d) + "/tick)  " +
                                 format_number("%.1f", f.frame_ms) + " ms/frame  " + format_number("%.0f", f.fps) +
                                 " fps";
        // The debug lines below occupy 14, 36 and 58 at the right edge, so this line moves down to
        // 90 when they are shown and takes the top place otherwise.
        right_aligned(p, f.show_debug ? 90 : 14, line, kGold);
    }
    if (f.show_debug) {
        p.text(14, H - 30, "F3+C colliders   F3+L save physics dump (debug folder)", 1, kGreen);
        right_aligned(p, 14, format_number("%.0f fps", f.fps) + "   frame " + std::to_string(f.frame_number), kGreen);
        right_aligned(p, 36,
                      "player " + format_number("%.0f", f.player_x) + ", " + format_number("%.0f", f.player_y) +
                          "   view " + std::to_string(f.view_x) + ", " + std::to_string(f.view_y),
                      kGreen);
        right_aligned(p, 58,
                      "entities " + std::to_string(f.entity_count) + "   stored tiles " +
                          std::to_string(f.stored_tiles) + "   " + f.world_text,
                      kGreen);
    }
}

void draw_crosshair(const HudPainter& p) {
    const HudFrame& f = p.frame;
    // A negative mouse_x means there is no pointer position to mark.
    if (f.mouse_x < 0 || f.paused || f.dragging) return;
    // The condition groups as (not world mode) or brush mode: gold wherever the mouse paints,
    // white otherwise.
    const uint32_t c = !f.world_mode || f.brush_mode ? pack_argb(255, 220, 120, 230) : pack_argb(255, 255, 255, 230);
    const int32_t mx = f.mouse_x, my = f.mouse_y;
    // Each arm is 6 long and 2 thick. The left one covers mx - 8 to mx - 3 and the right one mx +
    // 3 to mx + 8, leaving the pixels around the target uncovered; the vertical arms use the same
    // offsets.
    p.canvas.fill_rect(mx - 8, my - 1, 6, 2, c);
    p.canvas.fill_rect(mx + 3, my - 1, 6, 2, c);
    p.canvas.fill_rect(mx - 1, my - 8, 2, 6, c);
    p.canvas.fill_rect(mx - 1, my + 3, 2, 6, c);
}

}  // namespace kr
