#pragma once
// The paint brush: while the player is not being steered (brush mode, free
// camera or no player), a held mouse button paints the selected palette
// material into the cell window, or erases cells with the right button. The
// paint kernel does the painting from the brush fields of the frame's PC.
// Pure: the frame loop hands in the frame's input and writes the result.
#include "core/startup/material_lookup.h"

namespace kr {

inline constexpr int kBrushPaletteSize = 8;

// The material of palette entry 0 to 7: sand, water, oil, lava, acid,
// rock_static, wood_static, fire. Throws std::out_of_range for another entry.
int brush_palette_material(const RequiredMaterials& palette, int entry);

struct BrushInput {
    int mouse_x = 0, mouse_y = 0;  // window pixels
    bool left_held = false, right_held = false;
    int radius = 6;     // the window's wheel-driven brush size
    bool held = false;  // the frame is held
    bool text_focus = false;
    bool brush_mode = false;
    bool player_present = false;
    bool free_camera = false;
    bool automated = false;
    double crop_x = 0, crop_y = 0;
    double pixels_per_cell = 1;
    int material = 0;  // the selected palette entry's material
};

struct BrushStroke {
    int x = 0, y = 0;  // window cell
    int radius = 0;
    int material = -1;  // -1: no brush this frame; 0 erases
};

BrushStroke brush_stroke(const BrushInput& in);

}  // namespace kr
