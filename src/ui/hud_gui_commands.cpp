// The scripts' GUI: texts through the canvas, pictures and nine-piece frames
// through a tinted copy that mixes towards the tinted texel and never lowers
// the canvas's alpha.
#include <algorithm>
#include <cmath>

#include "ui/hud_painter.h"

namespace kr {
namespace {

// GUI units to window pixels, rounded to the nearest: 10.3 at scale 2 gives 21. The limits keep
// the cast within int32_t, and the negated comparison is what catches NaN.
int32_t scaled(float v, float s) {
    const float r = std::roundf(v * s);
    if (!(r > -2e9f)) return -2000000000;  // NaN and far left
    return r < 2e9f ? int32_t(r) : 2000000000;
}

// Source rectangle (sx, sy, sw, sh) of the picture onto (dx, dy, dw, dh) GUI units.
void tinted_copy(const HudPainter& p, const Image& im, int32_t sx, int32_t sy, int32_t sw, int32_t sh, float dx,
                 float dy, float dw, float dh, uint32_t colour, uint32_t A) {
    if (sw < 1 || sh < 1) return;
    const float s = float(p.frame.gui_scale);
    // Both edges are scaled, rather than one edge and a size, so neighbouring pieces that share an
    // edge round it alike and meet without a gap.
    const int32_t x0 = scaled(dx, s), y0 = scaled(dy, s), x1 = scaled(dx + dw, s), y1 = scaled(dy + dh, s);
    const float tw = float(std::max(1, x1 - x0)), th = float(std::max(1, y1 - y0));
    const uint32_t cr = colour >> 16 & 0xFFu, cg = colour >> 8 & 0xFFu, cb = colour & 0xFFu;
    OverlayCanvas& c = p.canvas;
    for (int32_t y = std::max(0, y0); y < std::min(y1, c.height); ++y) {
        // Nearest texel, counted from the unclipped y0, so a picture partly above the window still
        // shows its right rows. With 4 texels over 8 pixels, pixel 5 takes row 2. The min guards
        // the last row against float rounding.
        const int32_t row = sy + std::min(int32_t(float(y - y0) * float(sh) / th), sh - 1);
        for (int32_t x = std::max(0, x0); x < std::min(x1, c.width); ++x) {
            const int32_t col = sx + std::min(int32_t(float(x - x0) * float(sw) / tw), sw - 1);
            const uint32_t L = im.pixels[size_t(row) * size_t(im.width) + size_t(col)];
            // Texel alpha times command alpha: 128 and 128 give 64. Results up to 7 are skipped
            // before mark, leaving the pixel untouched.
            const uint32_t M = ((L >> 24) * A) / 255;
            if (M <= 7) continue;
            c.mark(x, y);
            uint32_t& D = c.pixels[size_t(y) * size_t(c.width) + size_t(x)];
            // Tints the texel, then blends by M: command 128 on texel 200 gives 100, and with M 64
            // over a canvas value of 50 the result is 62. D is read here, so it is written only
            // once all channels are mixed.
            const auto mix = [&](uint32_t command, int shift) {
                const uint32_t C = (command * (L >> shift & 0xFFu)) / 255;
                return (C * M + (D >> shift & 0xFFu) * (255 - M)) / 255;
            };
            D = (std::max(D >> 24, M) << 24) | (mix(cr, 16) << 16) | (mix(cg, 8) << 8) | mix(cb, 0);
        }
    }
}

// Corners keep their size in GUI units while the edges and the middle stretch. A picture 10 wide
// splits into 3, 4 and 3; asked for a width of 4, it is drawn 6 wide so that the corners do not
// overlap.
void nine_piece(const HudPainter& p, const HudGuiCommand& g, uint32_t A) {
    const Image& im = *g.image;
    const int32_t W = im.width, H = im.height, cw = std::max(1, W / 3), ch = std::max(1, H / 3);
    const float Wt = std::max(g.w, float(2 * cw)), Ht = std::max(g.h, float(2 * ch));
    const int32_t src_x[3] = {0, cw, W - cw}, src_w[3] = {cw, W - 2 * cw, cw};
    const int32_t src_y[3] = {0, ch, H - ch}, src_h[3] = {ch, H - 2 * ch, ch};
    const float dst_x[3] = {g.x, g.x + float(cw), g.x + Wt - float(cw)};
    const float dst_w[3] = {float(cw), Wt - float(2 * cw), float(cw)};
    const float dst_y[3] = {g.y, g.y + float(ch), g.y + Ht - float(ch)};
    const float dst_h[3] = {float(ch), Ht - float(2 * ch), float(ch)};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The middle can vanish: a picture 2 wide has no middle column, and a frame at its
            // least width has no room for one.
            if (src_w[c] < 1 || src_h[r] < 1 || dst_w[c] <= 0 || dst_h[r] <= 0) continue;
            tinted_copy(p, im, src_x[c], src_y[r], src_w[c], src_h[r], dst_x[c], dst_y[r], dst_w[c], dst_h[r],
                        g.colour, A);
        }
}

}  // namespace

void draw_gui_commands(const HudPainter& p) {
    const float s = float(p.frame.gui_scale);
    for (const HudGuiCommand& g : p.frame.gui_commands) {
        // A NaN would pass through clamp, and casting it to an integer is undefined, so non-finite
        // alpha draws as 0.
        const float a = std::isfinite(g.alpha) ? g.alpha : 0.0f;
        const uint32_t A = uint32_t(std::clamp(255.0f * a, 0.0f, 255.0f));
        if (g.kind == 0) {
            const int32_t scale = std::max(1, scaled(g.scale, s));
            p.canvas.draw_text(scaled(g.x, s), scaled(g.y, s), g.text, (A << 24) | (g.colour & 0xFFFFFFu), scale,
                               true);
        } else if (has_pixels(g.image)) {
            if (g.kind == 1)
                tinted_copy(p, *g.image, 0, 0, g.image->width, g.image->height, g.x, g.y, g.w, g.h, g.colour, A);
            else if (g.kind == 2)
                nine_piece(p, g, A);
        }
    }
}

}  // namespace kr
