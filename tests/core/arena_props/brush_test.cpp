// The paint brush: when a held button paints or erases, and where.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/stages/brush.h"

namespace kr {
namespace {

constexpr int kSelected = 7;

// The starting input allows a stroke on its own: a player is present and brush mode is on. Each
// case can then change one condition, and a different result comes from that change.
BrushInput pressed(bool left, bool right) {
    BrushInput in;
    in.left_held = left;
    in.right_held = right;
    in.player_present = true;
    in.brush_mode = true;
    in.material = kSelected;
    return in;
}

TEST(Brush, WhenAButtonPaintsOrErases) {
    struct Case {
        const char* name;
        BrushInput in;
        int material;
    };
    std::vector<Case> cases = {
        {"left paints the selected material", pressed(true, false), kSelected},
        {"both buttons: the left one wins", pressed(true, true), kSelected},
        {"right erases", pressed(false, true), 0},
        {"no button", pressed(false, false), -1},
    };
    // Every case built here starts with the left button held, which would paint. An expected -1
    // therefore means the change alone stopped the stroke, and kSelected means the stroke survived
    // it.
    auto with = [](const char* name, int material, auto change) {
        Case c{name, pressed(true, false), material};
        change(c.in);
        return c;
    };
    cases.push_back(with("automated run", -1, [](BrushInput& in) { in.automated = true; }));
    cases.push_back(with("held frame", -1, [](BrushInput& in) { in.held = true; }));
    cases.push_back(with("text field has focus", -1, [](BrushInput& in) { in.text_focus = true; }));
    cases.push_back(with("player steered: the click casts", -1, [](BrushInput& in) { in.brush_mode = false; }));
    // Brush mode off gives -1 in the case above, so painting here shows that the free camera
    // overrides it; the next case shows the same for a missing player.
    cases.push_back(with("free camera", kSelected, [](BrushInput& in) {
        in.brush_mode = false;
        in.free_camera = true;
    }));
    cases.push_back(with("no player", kSelected, [](BrushInput& in) {
        in.brush_mode = false;
        in.player_present = false;
    }));
    for (const Case& c : cases) EXPECT_EQ(brush_stroke(c.in).material, c.material) << c.name;
}

TEST(Brush, MouseCellWithCropAndScale) {
    // The right button is used so that the cell and radius are checked on an erasing stroke as
    // well, where the material is 0.
    BrushInput in = pressed(false, true);
    in.mouse_x = 101;
    in.mouse_y = 50;
    in.crop_x = 4;
    in.crop_y = 1.5;
    in.pixels_per_cell = 2.5;
    in.radius = 13;
    const BrushStroke b = brush_stroke(in);
    EXPECT_EQ(b.x, 42);  // 105 / 2.5
    EXPECT_EQ(b.y, 20);  // 51.5 / 2.5, truncated
    EXPECT_EQ(b.radius, 13);
    EXPECT_EQ(b.material, 0);
}

TEST(Brush, PaletteInKeyOrder) {
    // The ids run on from 11 without a gap, so entry n must give 11 + n and two swapped entries
    // would fail.
    const RequiredMaterials palette{
        .sand = 11, .water = 12, .oil = 13, .lava = 14, .acid = 15, .rock_static = 16, .wood_static = 17, .fire = 18};
    for (int entry = 0; entry < kBrushPaletteSize; ++entry)
        EXPECT_EQ(brush_palette_material(palette, entry), 11 + entry) << entry;
    // The size itself is the first index past the end, so both neighbours of the valid range must
    // throw.
    EXPECT_THROW(brush_palette_material(palette, kBrushPaletteSize), std::out_of_range);
    EXPECT_THROW(brush_palette_material(palette, -1), std::out_of_range);
}

}  // namespace
}  // namespace kr
