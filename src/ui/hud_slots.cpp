// The quick row of four wands and four items, the spell row of the wand in
// hand with the name line, and the slot rule of inventory and panel lines.
#include <algorithm>
#include <string>

#include "ui/hud_painter.h"

namespace kr {
namespace {

// The position is the middle of the picture, unlike the top-left corner that the box pictures are
// placed by.
void centred_picture(const HudPainter& p, const Image& im, int32_t cx, int32_t cy, int32_t scale) {
    p.canvas.blit_pixels(im.pixels.data(), im.width, im.height, cx, cy, scale);
}

}  // namespace

// Slots 0 to 3 show wands and 4 to 7 show items, so item i sits in item_slots[i - 4]. The box
// itself is drawn before the contents are looked up, which keeps all eight places visible when the
// lists are shorter.
void draw_quick_row(const HudPainter& p) {
    const HudFrame& f = p.frame;
    // The step is truncated after scaling: 22 pixels at u = 1, 45 at u = 2.
    const int32_t u = p.u, a = 20 * u, step = p.at_u(22.5);
    // A selected slot takes precedence; the active wand counts only when active_slot is negative.
    const int32_t selected = f.active_slot >= 0 ? f.active_slot : f.active_wand;
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t bx = 23 * u + i * step, by = 23 * u;
        const bool lit = i == selected || i == f.hovered_slot;
        const Image& box = lit ? p.assets.full_inventory_box_highlight : p.assets.full_inventory_box;
        if (box.width > 0) p.canvas.blit_image(box, bx, by, u);
        // Picks the largest whole scale at which the picture's width fits three quarters of the
        // box, between 1 and u. At u = 3 the box is 60 wide, so a picture of 16 gets 45 / 16 = 2.
        // The pixel test must come first, as the scale divides by the width.
        const auto picture = [&](const Image* im) {
            if (!has_pixels(im)) return;
            centred_picture(p, *im, bx + a / 2, by + a / 2, std::max(1, std::min((3 * a / 4) / im->width, u)));
        };
        if (i < 4) {
            if (size_t(i) >= f.wand_slots.size()) continue;
            const WandSlot& w = f.wand_slots[size_t(i)];
            if (!has_pixels(w.image)) continue;
            picture(w.image);
            // A negative count means there is nothing to show, while 0 is still printed.
            if (w.uses >= 0) p.text(bx + 2 * u, by + 2 * u, std::to_string(w.uses), p.t);
        } else {
            if (size_t(i - 4) >= f.item_slots.size()) continue;
            const ItemSlot& s = f.item_slots[size_t(i - 4)];
            if (s.hidden) continue;
            picture(s.image);
            // The fill comes from outside the drawing code, so it is made finite and clamped to
            // keep the blue part inside its dark track.
            const float fill = std::clamp(finite_or_zero(s.fill), 0.0f, 1.0f);
            p.canvas.fill_rect(bx + 2 * u, by + a - 3 * u, a - 4 * u, 2 * u, pack_argb(0, 0, 0, 170));
            p.canvas.fill_rect(bx + 2 * u, by + a - 3 * u, part_of(a - 4 * u, fill), 2 * u,
                               pack_argb(110, 170, 230, 255));
        }
    }
}

void draw_spell_row(const HudPainter& p) {
    const HudFrame& f = p.frame;
    const int32_t u = p.u, ry = 46 * u, side = 17 * u;
    for (size_t i = 0; i < f.spell_icons.size(); ++i) {
        const int32_t sx = 23 * u + 18 * u * int32_t(i);
        p.canvas.fill_rect(sx, ry, side, side, pack_argb(0, 0, 0, 150));
        if (has_pixels(f.spell_icons[i])) centred_picture(p, *f.spell_icons[i], sx + side / 2, ry + side / 2, u);
        // The list of uses may be shorter than the list of icons; spells beyond its end get no
        // number.
        if (i < f.spell_uses.size() && f.spell_uses[i] >= 0)
            p.text(sx + 2 * u, ry + 2 * u, std::to_string(f.spell_uses[i]), p.t);
    }
    // The name line takes the place of the spell row when there are no spells: 46u from the top
    // instead of 65u.
    const int32_t y = f.spell_icons.empty() ? ry : ry + 19 * u;
    // An item in hand names the line. With a wand slot selected, or an item slot past the end of
    // the list, the active wand names it instead.
    if (f.active_slot >= 4 && size_t(f.active_slot - 4) < f.item_slots.size())
        p.text(23 * u, y, f.item_slots[size_t(f.active_slot - 4)].name, p.t);
    else if (f.active_wand >= 0 && size_t(f.active_wand) < f.wand_slots.size()) {
        const std::string& name = f.wand_slots[size_t(f.active_wand)].name;
        p.text(23 * u, y, name.empty() ? "Wand" : name, p.t);
    }
}

// Works in layers, each over the last: background, picture, hover frame, outline, lock, the
// darkening of a dragged slot, then the text, which therefore stays readable on a dark slot.
void draw_slot_line(const HudPainter& p, const PanelLine& l) {
    if (!l.visible) return;
    const int32_t u = p.u;
    bool fits = false;
    if (l.slot) {
        const Image* bg = nullptr;
        // A known spell type with a loaded background uses that one; anything else falls back to
        // the plain box, which has a separate picture for hovering.
        if (l.action_type >= 0 && l.action_type < kSpellTypes && p.assets.item_bg[size_t(l.action_type)].width > 0)
            bg = &p.assets.item_bg[size_t(l.action_type)];
        else
            bg = l.hovered ? &p.assets.full_inventory_box_highlight : &p.assets.full_inventory_box;
        // True when the background at the whole scale u is exactly as wide as the line, as with a
        // picture of 20 at u = 2 in a line of 40. The item picture below then uses a whole scale
        // too; otherwise both are stretched.
        fits = u * bg->width == l.w;
        if (fits)
            p.canvas.blit_image(*bg, l.x, l.y, u);
        else
            p.canvas.blit_image_stretched(*bg, l.x, l.y, l.w, l.h);
    }
    if (has_pixels(l.image)) {
        const Image& im = *l.image;
        const int32_t n = im.width;
        if (!l.slot || fits) {
            // In a slot the picture may take 85% of the width: 40 gives 34, and 34 / 16 = 2,
            // capped at u. Without a slot it fills the line's width, so 48 / 16 = 3.
            const int32_t scale = l.slot ? std::max(1, std::min((l.w * 17 / 20) / n, u)) : std::max(1, l.w / n);
            centred_picture(p, im, l.x + l.w / 2, l.y + l.h / 2, scale);
        } else {
            // A stretched slot counts as 20 units across and down, so a picture 16 wide in a line
            // of 24 becomes 19 wide.
            const int32_t w = (n * l.w) / 20, h = (l.h * im.height) / 20;
            p.canvas.blit_image_stretched(im, l.x + (l.w - w) / 2, l.y + (l.h - h) / 2, w, h);
        }
    }
    // Spell backgrounds have no highlighted version, so hovering is shown by a frame.
    if (l.hovered && l.action_type >= 0) p.canvas.draw_rect(l.x, l.y, l.w, l.h, pack_argb(255, 255, 255, 220));
    if (l.outlined) p.canvas.draw_rect(l.x - u, l.y - u, l.w + 2 * u, l.h + 2 * u, pack_argb(255, 220, 120, 230));
    if (l.locked && p.assets.inventory_box_inactive_overlay.width > 0)
        p.canvas.blit_image(p.assets.inventory_box_inactive_overlay, l.x, l.y, u);
    if (l.dragged) p.canvas.fill_rect(l.x, l.y, l.w, l.h, pack_argb(0, 0, 0, 150));
    if (!l.text.empty()) p.text(l.x + 2 * u, l.y + 2 * u, l.text, p.t);
}

}  // namespace kr
