/*
 * Draws the physics state over the frame: a cross and label for each visible body, the collider
 * outlines, the overlapping contacts and a legend. Bodies go first because they fill the colour
 * map that the outlines look up. World positions pass through Screen, which applies the view's
 * origin, scale and crop and rounds to whole pixels.
 */
#include "core/hud/collider_overlay.h"

#include <cmath>
#include <map>
#include <string>

#include "core/loop/view_state.h"
#include "gpu/window_cell.h"
#include "physics/phys_system.h"
#include "ui/overlay_canvas.h"

namespace kr {

namespace {

// The words read as alpha, red, green, blue: kAsleep has full red and green, the legend's yellow.
// The legend text must follow changes here.
constexpr uint32_t kInactive = 0xFFFF60FFu;
constexpr uint32_t kAwake = 0xFF60FF60u;
constexpr uint32_t kAsleep = 0xFFFFFF60u;
constexpr uint32_t kStatic = 0xFF60A0FFu;
constexpr uint32_t kTerrain = 0x8860C0FFu;
constexpr uint32_t kOverlap = 0xFFFF3030u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kDynamic = 2;

struct Screen {
    const ViewState& v;
    int32_t x(double wx) const { return int32_t(std::lround(world_to_screen(v.view_x, v.scale, v.crop_x, wx))); }
    int32_t y(double wy) const { return int32_t(std::lround(world_to_screen(v.view_y, v.scale, v.crop_y, wy))); }
};

uint32_t body_colour(const phys::BodySnapshot& b) {
    // Frozen or inactive wins over the type and the awake flag.
    if (b.frozen || !b.active) return kInactive;
    if (b.type == kDynamic) return b.awake ? kAwake : kAsleep;
    return kStatic;
}

}  // namespace

void draw_collider_overlay(OverlayCanvas& canvas, const phys::PhysSystem& physics, const ViewState& view) {
    const Screen s{view};
    std::map<int32_t, uint32_t> colours;  // by body slot
    for (const phys::BodySnapshot& b : physics.list_bodies()) {
        const uint32_t colour = body_colour(b);
        // Stored before the off-screen test, since a body outside the canvas can have colliders
        // inside it.
        colours[b.body] = colour;
        const int32_t x = s.x(b.x), y = s.y(b.y);
        // The margin equals the cross's arm: at x = -3 the arm still reaches column 0, at -4 it
        // can't.
        if (x < -3 || y < -3 || x > canvas.width + 3 || y > canvas.height + 3) continue;
        canvas.draw_line(x - 3, y, x + 3, y, colour);
        canvas.draw_line(x, y - 3, x, y + 3, colour);
        if (x >= 0 && y >= 0 && x < canvas.width && y < canvas.height)
            canvas.draw_text(x + 4, y, "RB" + std::to_string(b.body), colour, 1, true);
    }
    for (const phys::ColliderPolygon& c : physics.list_colliders()) {
        const auto it = colours.find(c.body);
        // A negative body means terrain; a body missing from the map falls back to the static
        // colour.
        const uint32_t colour = c.body < 0 ? kTerrain : it != colours.end() ? it->second : kStatic;
        // The modulo closes the outline: with 4 vertices, i = 3 joins the last to the first. Fewer
        // than two vertices draw nothing.
        for (size_t i = 0, n = c.vertices.size(); n > 1 && i < n; ++i) {
            const phys::DPoint& a = c.vertices[i];
            const phys::DPoint& b = c.vertices[(i + 1) % n];
            canvas.draw_line(s.x(a.x), s.y(a.y), s.x(b.x), s.y(b.y), colour);
        }
    }
    // Negative separation is overlap; the threshold leaves out slight contact, so -0.05 is skipped
    // and -0.2 gets a 4 by 4 square around the point.
    for (const phys::ContactPoint& p : physics.list_contacts())
        if (p.separation < -0.1) canvas.fill_rect(s.x(p.x) - 2, s.y(p.y) - 2, 4, 4, kOverlap);
    canvas.draw_text(14, canvas.height - 44,
                     "RB: green awake, yellow asleep, blue static/terrain, magenta inactive; red overlap", kWhite, 1,
                     true);
}

}  // namespace kr
