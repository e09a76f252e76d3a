// The right column: health, jetpack, mana and the wait strip, money, status
// icons with the hovered one's tooltip, air and the burning line.
#include <algorithm>
#include <string>

#include "ui/hud_painter.h"

namespace kr {
namespace {

// A bar of the column with its vertical centre c and height k in units of u.
void column_bar(const HudPainter& p, int32_t R, double c, int32_t k, float f, uint32_t colour) {
    // The top edge is computed in floating point and truncated once: c = 25.7, k = 6 and u = 2
    // give y = 45 and a height of 12. The bar ends at x = R, and the icons and numbers stand to
    // the right of it.
    const int32_t u = p.u, x = R - 46 * u, y = int32_t((c - k / 2.0) * u), h = k * u;
    p.canvas.fill_rect(x, y, 46 * u, h, pack_argb(121, 71, 56, 255));
    p.canvas.fill_rect(x + u, y + u, 44 * u, h - 2 * u, pack_argb(58, 36, 31, 235));
    // The fraction is made finite before the clamp, because clamping does not remove a NaN; such a
    // value draws an empty bar. At u = 2 a fraction of 0.5 fills 44 of the 88 inner pixels.
    p.canvas.fill_rect(x + u, y + u, part_of(44 * u, std::clamp(finite_or_zero(f), 0.0f, 1.0f)), h - 2 * u, colour);
}

void icon(const HudPainter& p, const Image& im, int32_t x, int32_t y) {
    if (im.width > 0) p.canvas.blit_image(im, x, y, p.u);
}

// Stacks the icons downward and remembers the one under the mouse. Its tooltip is drawn after the
// loop, so that later icons cannot cover it.
void status_icons(const HudPainter& p, int32_t R) {
    const HudFrame& f = p.frame;
    const int32_t u = p.u, x = R - 46 * u;
    // The stack starts lower while the air bar is shown. This test has to stay the same as the one
    // in draw_right_column, or the icons would run into the bar.
    int32_t y = p.at_u(f.air < 0.999f ? 67 : 60);
    const StatusIcon* hovered = nullptr;
    int32_t hovered_y = 0;
    for (const StatusIcon& s : f.status_icons) {
        int32_t h = 8 * u;
        if (has_pixels(s.image)) {
            // Centres the picture in a cell 10u wide: one 8 pixels wide is shifted right by u.
            p.canvas.blit_image(*s.image, x + (10 * u - s.image->width * u) / 2, y, u);
            h = s.image->height * u;
        } else {
            p.canvas.fill_rect(x + u, y, 8 * u, 8 * u, pack_argb(200, 200, 200, 160));
        }
        // The hit area reaches u beyond the 10u cell on both sides but is only as tall as the
        // icon, so the 2u gap between two icons selects neither.
        if (x - u <= f.mouse_x && f.mouse_x < x + 11 * u && y <= f.mouse_y && f.mouse_y < y + h) {
            hovered = &s;
            hovered_y = y;
        }
        y += h + 2 * u;
    }
    if (!hovered) return;
    const int32_t t = p.t;
    // The box fits the wider of the two texts plus a margin of 4t on each side.
    const int32_t tw = std::max(p.canvas.text_width(hovered->title, t),
                                hovered->description.empty() ? 0 : p.canvas.text_width(hovered->description, t)) +
                       8 * t;
    const int32_t th = hovered->description.empty() ? 15 * t : 24 * t;
    // The tooltip opens to the left, 3u from the icons. A long text that would leave the canvas is
    // held at x = 4 instead and may then reach over the icons.
    int32_t tx = x - 3 * u - tw;
    if (tx < 5) tx = 4;
    p.canvas.fill_rect(tx, hovered_y, tw, th, pack_argb(22, 20, 20, 235));
    p.canvas.draw_rect(tx, hovered_y, tw, th, pack_argb(196, 178, 140, 255));
    p.text(tx + 4 * t, hovered_y + 3 * t, hovered->title, t);
    p.text(tx + 4 * t, hovered_y + 12 * t, hovered->description, t, pack_argb(190, 190, 200, 255));
}

}  // namespace

void draw_right_column(const HudPainter& p) {
    const HudFrame& f = p.frame;
    // R divides the column: bars take the 46u to its left, icons and numbers the 45u to its right.
    // At W = 1280 and u = 2, R is 1190 and the bars start at 1098.
    const int32_t u = p.u, t = p.t, R = p.W - 45 * u;
    const float hp = finite_or_zero(f.hp), max_hp = finite_or_zero(f.max_hp);
    // The bar turns red below 30%: with a maximum of 4, that is under 1.2. The comparison uses the
    // raw values, while the number beside the bar goes through hit_points, which shows 1 as 25.
    column_bar(p, R, 25.7, 6, hud_fraction(hp, max_hp),
               hp < 0.3f * max_hp ? pack_argb(214, 90, 56, 255) : pack_argb(135, 191, 28, 255));
    icon(p, p.assets.health, R + 3 * u, p.at_u(21.7));
    p.text(R + 14 * u, p.at_u(25.7) - 3 * t, std::to_string(hit_points(hp)), t);

    column_bar(p, R, 35.7, 5, f.jetpack, pack_argb(255, 170, 64, 255));
    icon(p, p.assets.jetpack, R + 3 * u, p.at_u(31.7));

    // Without mana the bar, its icon and the wait strip are all left out, and the space stays
    // empty because the rows below have fixed positions.
    if (f.max_mana > 0) {
        column_bar(p, R, 44.6, 5, hud_fraction(f.mana, f.max_mana), pack_argb(66, 168, 226, 255));
        icon(p, p.assets.mana, R + 3 * u, p.at_u(40.6));
        int32_t n = 0;
        uint32_t c = 0;
        // Reloading takes precedence, so a fire wait running at the same time is not shown.
        if (f.reload_frames >= 1) {
            n = f.reload_frames;
            c = pack_argb(255, 150, 60, 255);
        } else if (f.fire_wait_frames >= 1) {
            n = f.fire_wait_frames;
            c = pack_argb(255, 255, 255, 160);
        }
        // Each frame of waiting is worth half a u, up to the bar's full width of 46u at 92 frames:
        // 30 frames at u = 2 make 30 pixels. The product is 64-bit so that a long wait cannot
        // overflow before the cap.
        if (n > 0)
            p.canvas.fill_rect(R - 46 * u, p.at_u(47.6), int32_t(std::min<int64_t>(int64_t(n) * u / 2, 46 * u)), u, c);
    }
    icon(p, p.assets.money, R + 3 * u, p.at_u(48.5));
    status_icons(p, R);
    p.text(R + 14 * u, p.at_u(52.5) - 3 * t, std::to_string(f.money), t);
    // Full air hides the bar, with a small tolerance for rounding.
    if (f.air < 0.999f) {
        const float air = finite_or_zero(f.air);
        column_bar(p, R, 61, 5, air, air < 0.25f ? pack_argb(255, 80, 60, 255) : pack_argb(120, 220, 255, 255));
        p.text(R + 14 * u, p.at_u(61) - 3 * t, "AIR", t, pack_argb(150, 230, 255, 255));
    }
    if (f.on_fire) p.text(R - 46 * u, p.at_u(66), "ON FIRE", t, pack_argb(255, 150, 40, 255));
}

}  // namespace kr
