// The information panels and dialogs, with the important-message frame.
#include <algorithm>
#include <cmath>

#include "ui/hud_painter.h"

namespace kr {
namespace {

// Uses the three-piece picture when it is loaded and otherwise paints a similar frame by hand.
// Only the first piece is tested, so the three have to be loaded as a set.
void message_frame(const HudPainter& p, const PanelBox& b) {
    const int32_t u = p.u;
    const auto& pieces = p.assets.important_msg_pieces;
    if (pieces[0].width > 0) {
        p.canvas.blit_image_stretched(pieces[0], b.x, b.y, 24 * u, b.h);
        // The end caps keep a width of 24u and only the middle stretches: a box 200 wide at u = 2
        // leaves 104. The lower bound of 1 covers boxes no wider than both caps.
        p.canvas.blit_image_stretched(pieces[1], b.x + 24 * u, b.y, std::max(1, b.w - 48 * u), b.h);
        p.canvas.blit_image_stretched(pieces[2], b.x + b.w - 24 * u, b.y, 24 * u, b.h);
        return;
    }
    for (int32_t i = 0; i < b.h; ++i) {
        // g is the distance from a bright line at 40% of the height: red is 220 there, 196 at the
        // top and about 184 at the bottom. The divisor is at least 1, so a box one pixel high does
        // not divide by zero.
        const double g = std::fabs(double(i) / std::max(b.h - 1, 1) - 0.4);
        p.canvas.fill_rect(b.x, b.y + i, b.w, 1,
                           pack_argb(uint32_t(220 - int32_t(60 * g)), uint32_t(112 - int32_t(40 * g)), 24, 245));
    }
    const uint32_t gold = pack_argb(255, 196, 70, 255);
    p.canvas.draw_rect(b.x, b.y, b.w, b.h, gold);
    p.canvas.draw_rect(b.x + u, b.y + u, b.w - 2 * u, b.h - 2 * u, pack_argb(120, 50, 10, 255));
    // These two tabs lie outside the box, 3u to its left and right, so the frame takes more room
    // than b.w.
    p.canvas.fill_rect(b.x - 3 * u, b.y + b.h / 2 - 3 * u, 3 * u, 6 * u, gold);
    p.canvas.fill_rect(b.x + b.w, b.y + b.h / 2 - 3 * u, 3 * u, 6 * u, gold);
}

// The highlight depends on the kind: kind 2 gains an extra frame u outside its edge, kind 3
// ignores the flag, and other kinds recolour their own edge.
void panel_box(const HudPainter& p, const PanelBox& b) {
    const int32_t u = p.u;
    const uint32_t orange = pack_argb(255, 160, 40, 255);
    if (b.kind == 3) {
        message_frame(p, b);
    } else if (b.kind == 2) {
        const uint32_t edge = pack_argb(148, 128, 100, 255);
        p.canvas.fill_rect(b.x, b.y, b.w, b.h, pack_argb(15, 14, 13, 225));
        p.canvas.draw_rect(b.x, b.y, b.w, b.h, edge);
        p.canvas.draw_rect(b.x + 1, b.y + 1, b.w - 2, b.h - 2, edge);
        if (b.highlighted) p.canvas.draw_rect(b.x - u, b.y - u, b.w + 2 * u, b.h + 2 * u, orange);
    } else {
        p.canvas.fill_rect(b.x, b.y, b.w, b.h, pack_argb(30, 22, 22, 235));
        p.canvas.draw_rect(b.x, b.y, b.w, b.h, b.highlighted ? orange : pack_argb(200, 190, 170, 255));
    }
}

}  // namespace

void draw_panels(const HudPainter& p) {
    for (const InfoPanel& panel : p.frame.panels) {
        // The veil also darkens panels earlier in the list, so the order of the panels matters.
        // The alpha is clamped while still signed, since a negative value would turn huge as
        // unsigned.
        if (panel.dim_screen)
            p.canvas.fill_rect(0, 0, p.W, p.H, pack_argb(0, 0, 0, uint32_t(std::clamp(panel.dim_alpha, 0, 255))));
        for (const PanelBox& b : panel.boxes) panel_box(p, b);
        for (const PanelLine& l : panel.lines) draw_slot_line(p, l);
        for (const PanelText& t : panel.texts) p.text(t.x, t.y, t.text, t.scale, t.colour);
        // Drawn last so that these areas darken the boxes, pictures and texts of their own panel
        // too.
        for (const PanelRect& r : panel.dim_rects) p.canvas.fill_rect(r.x, r.y, r.w, r.h, pack_argb(0, 0, 0, 110));
    }
}

}  // namespace kr
