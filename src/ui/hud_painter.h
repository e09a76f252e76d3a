#pragma once
// What every group of the HUD drawing shares: the canvas, the assets, the
// frame and the scales of this canvas width. Each group lives in a file of
// its own (hud_*.cpp); draw_hud calls them in the HUD's order.
#include <cmath>
#include <cstdint>
#include <string>

#include "ui/hud_assets.h"
#include "ui/hud_frame.h"
#include "ui/overlay_canvas.h"

namespace kr {

struct HudPainter {
    OverlayCanvas& canvas;
    const HudAssets& assets;
    const HudFrame& frame;
    int32_t W, H;  // canvas size
    int32_t u, t;  // UI and text scale

    // Text helpers: white and shadowed unless told.
    void text(int32_t x, int32_t y, const std::string& s, int32_t scale, uint32_t colour = 0xFFFFFFFFu,
              bool shadow = true) const {
        canvas.draw_text(x, y, s, colour, scale, shadow);
    }
    // trunc(k x u) in floating point.
    int32_t at_u(double k) const { return int32_t(k * u); }
};

// A value a script may have written: not a number or infinite counts as 0.
inline float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }
// a / max(0.001, b) clamped to 0..1, both finite or 0.
inline float hud_fraction(float a, float b) {
    const float f = finite_or_zero(a) / std::fmax(0.001f, finite_or_zero(b));
    return std::fmin(1.0f, std::fmax(0.0f, f));
}
// lroundf(max(0, hp) x 25), saturating: the hit points shown for hp.
int32_t hit_points(float hp);
// trunc(v x f) of a length and a fraction 0..1.
inline int32_t part_of(int32_t length, float f) { return int32_t(float(length) * f); }

bool has_pixels(const Image* image);

void draw_boss_bars(const HudPainter& p);
void draw_creature_bars(const HudPainter& p);
void draw_float_texts(const HudPainter& p);
void draw_head_icons(const HudPainter& p);
void draw_quick_row(const HudPainter& p);
void draw_spell_row(const HudPainter& p);
void draw_slot_line(const HudPainter& p, const PanelLine& line);
void draw_inventory_boxes(const HudPainter& p);
void draw_open_inventory(const HudPainter& p);
void draw_right_column(const HudPainter& p);
void draw_messages(const HudPainter& p);
void draw_panels(const HudPainter& p);
void draw_gui_commands(const HudPainter& p);
// The screen overlays: brush palette, death, pause, help, statistics, debug, crosshair.
void draw_brush_palette(const HudPainter& p);
void draw_screen_overlays(const HudPainter& p);
void draw_crosshair(const HudPainter& p);

}  // namespace kr
