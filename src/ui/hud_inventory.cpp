// The open inventory: its background boxes, texts, slot lines, tooltip and
// the dragged item.
#include <algorithm>

#include "ui/hud_painter.h"

namespace kr {

// Boxes are painted in list order, so a later one covers an earlier one. Kind 0 never looks at
// highlighted.
void draw_inventory_boxes(const HudPainter& p) {
    for (const PanelBox& b : p.frame.inventory_boxes) {
        if (b.kind == 0) {
            p.canvas.fill_rect(b.x, b.y, b.w, b.h, pack_argb(60, 47, 42, 255));
            p.canvas.draw_rect(b.x, b.y, b.w, b.h, pack_argb(79, 50, 45, 255));
            continue;
        }
        p.canvas.fill_rect(b.x, b.y, b.w, b.h, pack_argb(4, 3, 4, 245));
        // Two nested outlines, one pixel apart, make the highlighted border two pixels thick.
        if (b.highlighted) {
            const uint32_t c = pack_argb(255, 160, 40, 255);
            p.canvas.draw_rect(b.x, b.y, b.w, b.h, c);
            p.canvas.draw_rect(b.x + 1, b.y + 1, b.w - 2, b.h - 2, c);
        } else {
            p.canvas.draw_rect(b.x, b.y, b.w, b.h, pack_argb(200, 190, 170, 255));
        }
    }
}

namespace {

void draw_tooltip(const HudPainter& p) {
    const HudFrame& f = p.frame;
    // Text scale is three quarters of u, rounded down but at least 2: u 3 gives 2, u 4 gives 3.
    // The tooltip's spacing is counted in n.
    const int32_t n = (3 * p.u) / 4 < 3 ? 2 : (3 * p.u) / 4;
    int32_t widest = 0;
    for (const TooltipLine& l : f.tooltip_lines) {
        int32_t w = p.canvas.text_width(l.text, n);
        // These allowances must match the drawing loop below: an icon moves the text from 4n to
        // 13n, and a value keeps a gap of 10n from its text.
        if (l.icon) w += 9 * n;
        if (!l.value.empty()) w += p.canvas.text_width(l.value, n) + 10 * n;
        widest = std::max(widest, w);
    }
    // Nine n a line plus 3n above and below: three lines at n 2 make 66 pixels.
    const int32_t th = 6 * n + 9 * n * int32_t(f.tooltip_lines.size());
    int32_t x, y, tw;
    if (f.tooltip_fixed) {
        x = f.tooltip_x;
        tw = f.tooltip_width;
        y = f.tooltip_y;
    } else {
        tw = 8 * n + widest;
        // Keeps a margin of 4 pixels. The inner max stops the upper bound falling below the lower,
        // which clamp does not allow; a tooltip too large for the window starts at 4 and runs over
        // the far edge.
        x = std::clamp(f.tooltip_x, 4, std::max(4, p.W - tw - 4));
        y = std::clamp(f.tooltip_y, 4, std::max(4, p.H - th - 4));
    }
    p.canvas.fill_rect(x, y, tw, th, pack_argb(12, 10, 12, 235));
    p.canvas.draw_rect(x, y, tw, th, pack_argb(150, 130, 110, 255));
    if (has_pixels(f.tooltip_image)) {
        const Image& im = *f.tooltip_image;
        p.canvas.blit_pixels(im.pixels.data(), im.width, im.height, x + tw - 28 * p.u, y + th / 2, p.u);
    }
    int32_t ly = y + 3 * n;
    for (const TooltipLine& l : f.tooltip_lines) {
        int32_t tx = x + 4 * n;
        if (has_pixels(l.icon)) {
            p.canvas.blit_pixels(l.icon->pixels.data(), l.icon->width, l.icon->height, x + 7 * n, ly + 3 * n, n);
            tx = x + 13 * n;
        }
        p.text(tx, ly, l.text, n, l.colour);
        if (!l.value.empty()) p.text(x + tw - 4 * n - p.canvas.text_width(l.value, n), ly, l.value, n);
        ly += 9 * n;
    }
}

}  // namespace

// Later calls paint over earlier ones, so the dragged item comes last and lies over the tooltip.
// The background boxes are not drawn here: draw_inventory_boxes has to run before this to lie
// beneath.
void draw_open_inventory(const HudPainter& p) {
    const HudFrame& f = p.frame;
    for (const PanelText& t : f.inventory_texts) p.text(t.x, t.y, t.text, t.scale, t.colour);
    for (const PanelLine& l : f.inventory_lines) draw_slot_line(p, l);
    if (!f.tooltip_lines.empty()) draw_tooltip(p);
    if (f.dragging && (f.drag_image || f.drag_type >= 0)) {
        const int32_t u = p.u;
        if (f.drag_type >= 0 && f.drag_type < kSpellTypes && p.assets.item_bg[size_t(f.drag_type)].width > 0)
            p.canvas.blit_image(p.assets.item_bg[size_t(f.drag_type)], f.drag_x - 10 * u, f.drag_y - 10 * u, u);
        if (has_pixels(f.drag_image)) {
            const Image& im = *f.drag_image;
            // Fits the width into 17u at a whole scale from 1 to u: with u 3, a picture 16 wide
            // gets 3 and one 40 wide gets 1. Height is not considered.
            p.canvas.blit_pixels(im.pixels.data(), im.width, im.height, f.drag_x, f.drag_y,
                                 std::max(1, std::min((17 * u) / im.width, u)));
        }
    }
}

}  // namespace kr
