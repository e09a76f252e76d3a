/*
 * Draws a filled HudFrame onto the overlay canvas from back to front, so the order of calls in
 * draw_hud decides what covers what. draw_hud bundles the canvas, assets, frame and scales into
 * one HudPainter and hands it to the part functions. They share canvas.font, so a part that
 * changes it has to put it back for those that follow.
 */
#include "ui/draw_hud.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/hud_painter.h"
#include "ui/ui_scale.h"

namespace kr {

// Converts hp units to displayed points, 4 giving 100. Negative values become 0, and the limit is
// tested before rounding because a larger float does not fit an int32.
int32_t hit_points(float hp) {
    const float v = std::fmax(0.0f, finite_or_zero(hp)) * 25.0f;
    if (v >= float(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(std::lroundf(v));
}

bool has_pixels(const Image* image) { return image && image->width > 0; }

void draw_hud(OverlayCanvas& canvas, const HudAssets& assets, const HudFrame& f) {
    canvas.clear();
    // A null font makes the canvas fall back to the built-in one.
    canvas.font = assets.font_pixel_white.texture.width >= 1 ? &assets.font_pixel_white : nullptr;
    const int32_t u = ui_scale(canvas.width);
    const HudPainter p{canvas, assets, f, canvas.width, canvas.height, u, text_scale(u)};

    for (const PanelText& t : f.plain_texts) canvas.draw_text(t.x, t.y, t.text, t.colour, t.scale, false);
    if (f.inventory_open && f.has_player) {
        // Comes after the plain texts and before everything else, so the open inventory darkens
        // those texts but not the HUD parts.
        canvas.fill_rect(0, 0, p.W, p.H, pack_argb(0, 0, 0, 120));
        draw_inventory_boxes(p);
    }
    draw_head_icons(p);
    draw_float_texts(p);
    draw_boss_bars(p);
    draw_creature_bars(p);
    if (f.has_player) {
        draw_quick_row(p);
        if (f.inventory_open)
            draw_open_inventory(p);
        else
            draw_spell_row(p);
        draw_right_column(p);
    }
    draw_brush_palette(p);
    draw_messages(p);
    draw_panels(p);
    draw_screen_overlays(p);
    draw_gui_commands(p);
    draw_crosshair(p);
}

void draw_head_icons(const HudPainter& p) {
    for (const HeadIcon& icon : p.frame.head_icons)
        if (has_pixels(icon.image)) p.canvas.blit_image(*icon.image, icon.x, icon.y, icon.scale);
}

void draw_float_texts(const HudPainter& p) {
    const BitmapFont& damage = p.assets.font_damage;
    for (const FloatText& ft : p.frame.float_texts) {
        if (ft.damage_font && damage.texture.width > 0) {
            const BitmapFont* before = p.canvas.font;
            // The font must change before text_width, or the centring would use the other font's
            // widths. This branch also centres the text vertically on y, while the other hangs it
            // from y.
            p.canvas.font = &damage;
            const int32_t w = p.canvas.text_width(ft.text, ft.scale);
            p.canvas.draw_text(ft.x - w / 2, ft.y - (ft.scale * damage.line_height) / 2, ft.text, ft.colour, ft.scale,
                               ft.shadow);
            p.canvas.font = before;
        } else {
            const int32_t w = p.canvas.text_width(ft.text, ft.scale);
            p.canvas.draw_text(ft.x - w / 2, ft.y, ft.text, ft.colour, ft.scale, ft.shadow);
        }
    }
}

void draw_boss_bars(const HudPainter& p) {
    const int32_t u = p.u, hb = 6 * u;
    for (size_t i = 0; i < p.frame.boss_bars.size(); ++i) {
        const BossBar& b = p.frame.boss_bars[i];
        const float hp = finite_or_zero(b.hp), max_hp = finite_or_zero(b.max_hp);
        // Length grows with the logarithm of the maximum: max_hp 4 gives 20 units, 40 gives 40.
        // The inner max keeps the logarithm from going below 0.
        const double len = std::clamp(20.0 * std::log10(std::max(1.0, 2.5 * double(max_hp))), 8.0, 200.0);
        const int32_t bw = int32_t(u * len);
        // Bars stack upwards from 80% of the height, 24 units apart: with H = 720 and u = 2 the
        // first is at 576, the second at 528.
        const int32_t y0 = int32_t((double(p.H) / u * 0.8 - 24.0 * double(i)) * u);
        const int32_t y = y0 - 3 * u, x = p.W / 2 - bw / 2;
        // Below 0.25 hp, or 6.25 displayed points, the bar alternates every 30 frames between a
        // red background and a white fill.
        const bool low = hp < 0.25f;
        const bool blink = low && ((p.frame.blink_frame / 30) % 2 != 0);
        p.canvas.fill_rect(x, y, bw, hb, pack_argb(121, 71, 56, 255));
        p.canvas.fill_rect(x + u, y + u, bw - 2 * u, hb - 2 * u,
                           low && !blink ? pack_argb(110, 30, 30, 235) : pack_argb(58, 36, 31, 235));
        p.canvas.fill_rect(x + u, y + u, part_of(bw - 2 * u, hud_fraction(hp, max_hp)), hb - 2 * u,
                           blink ? 0xFFFFFFFFu : pack_argb(135, 191, 28, 255));
        if (has_pixels(&p.assets.health)) p.canvas.blit_image(p.assets.health, x - 10 * u, y0 - 4 * u, u);
        p.text(x + bw + 3 * u, y0 - 3 * p.t, std::to_string(hit_points(hp)), p.t);
    }
}

void draw_creature_bars(const HudPainter& p) {
    for (const CreatureBar& b : p.frame.creature_bars) {
        // Plain pixels, not multiplied by u: a one-pixel border around a 28 x 3 bar.
        p.canvas.fill_rect(b.x - 15, b.y - 1, 30, 5, pack_argb(0, 0, 0, 200));
        p.canvas.fill_rect(b.x - 14, b.y, 28, 3, pack_argb(40, 20, 20, 230));
        p.canvas.fill_rect(b.x - 14, b.y, part_of(28, hud_fraction(b.hp, b.max_hp)), 3, pack_argb(210, 40, 40, 255));
    }
}

void draw_messages(const HudPainter& p) {
    const HudFrame& f = p.frame;
    for (size_t i = 0; i < f.messages.size(); ++i) {
        const int32_t w = p.canvas.text_width(f.messages[i], 2);
        p.text(p.W / 2 - w / 2, int32_t(24 * i + 20), f.messages[i], 2, pack_argb(255, 240, 160, 255));
    }
    // A negative prompt_x hides the prompt even when it has text.
    if (!f.prompt.empty() && f.prompt_x >= 0) {
        const int32_t w = p.canvas.text_width(f.prompt, 2);
        p.text(f.prompt_x - w / 2, f.prompt_y, f.prompt, 2, f.prompt_colour);
    }
}

}  // namespace kr
