/*
 * Turns a frame's mouse state into one brush stroke in cell coordinates, and maps palette entries
 * to materials. A frame without a stroke gives the default BrushStroke, whose material -1 keeps it
 * distinct from erasing with 0.
 */
#include "core/stages/brush.h"

#include <array>

#include "gpu/window_cell.h"

namespace kr {

int brush_palette_material(const RequiredMaterials& palette, int entry) {
    const std::array<int, kBrushPaletteSize> order = {palette.sand,        palette.water, palette.oil,
                                                      palette.lava,        palette.acid,  palette.rock_static,
                                                      palette.wood_static, palette.fire};
    return order.at(size_t(entry));
}

BrushStroke brush_stroke(const BrushInput& in) {
    const bool steering_free = in.brush_mode || !in.player_present || in.free_camera;
    if (in.automated || in.held || in.text_focus || !steering_free || !(in.left_held || in.right_held)) return {};
    BrushStroke b;
    b.x = int(window_to_cell(in.crop_x, in.pixels_per_cell, in.mouse_x));
    b.y = int(window_to_cell(in.crop_y, in.pixels_per_cell, in.mouse_y));
    b.radius = in.radius;
    // With both buttons held the left one wins, so the stroke paints.
    b.material = in.left_held ? in.material : 0;
    return b;
}

}  // namespace kr
