// The inventory as the last tick laid it out, into the frame's HUD record.
#include "core/hud/hud_steps.h"
#include "core/loop/frame_state.h"

namespace kr {

void inventory_screen_step(HudContext& c) {
    HudFrame& h = c.hud;
    const InventoryHud& inv = c.frame.inventory.screen.hud;
    h.inventory_open = c.frame.control.inventory_open;
    if (!h.inventory_open) return;
    h.hovered_slot = inv.hovered_slot;
    h.inventory_lines = inv.lines;
    h.inventory_boxes = inv.boxes;
    h.inventory_texts = inv.texts;
    h.tooltip_lines = inv.tooltip;
    h.tooltip_fixed = !inv.tooltip.empty();
    h.tooltip_x = inv.tooltip_x;
    h.tooltip_y = inv.tooltip_y;
    h.tooltip_width = inv.tooltip_width;
    h.tooltip_image = inv.tooltip_image;
    h.dragging = inv.drag_shown;
    h.drag_image = inv.drag_image;
    h.drag_type = inv.drag_type;
}

}  // namespace kr
