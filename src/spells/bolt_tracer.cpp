// The lightning bolt tracer: segments of random length whose angle is steered
// back towards the target, each cast through the cell window and drawn as a
// row of effect events.
#include <algorithm>
#include <cmath>
#include <vector>

#include "data/material_table.h"
#include "spells/effect_generators.h"
#include "spells/fx_events.h"
#include "spells/lightning.h"

namespace kr {

namespace {

constexpr double kMaxBoltLength = 512;
constexpr int kMaxBoltSegments = 512;

// Whether a material lets a bolt through (gas or fire), one flag per material, for the process; rebuilt by
// trace_lightning_path whenever its size differs from the number of materials.
std::vector<uint8_t>& passable_table() {
    static std::vector<uint8_t> table;
    return table;
}

void rebuild_passable(const MaterialTable* materials) {
    std::vector<uint8_t>& table = passable_table();
    const size_t count = materials ? materials->size() : 0;
    if (table.size() == count) return;
    table.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t type = materials->materials[i].cell_type;
        table[i] = type == kCellGas || type == kCellFire;
    }
}

// A cell of the window that stops a bolt: a material other than 0, within the table and not passable.
bool blocks_bolt(const BoltCanvas& canvas, double x, double y) {
    const uint32_t material = window_cell_material(canvas.cells, canvas.window_x, canvas.window_y, x, y);
    const std::vector<uint8_t>& table = passable_table();
    return material != 0 && material < table.size() && !table[material];
}

void draw_bolt(const BoltCanvas& canvas, double px, double py, double ex, double ey) {
    if (!canvas.events) return;
    const double dx = ex - px, dy = ey - py, l = std::sqrt(dx * dx + dy * dy);
    for (int m = 0; m <= l; ++m) {
        const double t = l > 0 ? m / l : 0.0;
        push_fx_event(*canvas.events, px + dx * t, py + dy * t, 0, 0, kBoltEventLife, 0, kBoltColour, true, true);
    }
}

}  // namespace

bool cast_bolt_segment(const BoltCanvas& canvas, double fx, double fy, double tx, double ty, double& out_x,
                       double& out_y) {
    out_x = tx;
    out_y = ty;
    const double dx = tx - fx, dy = ty - fy, d = std::sqrt(dx * dx + dy * dy);
    bool struck = false;
    if (d > 0) {
        const double sx = dx / d, sy = dy / d;
        double mx = fx, my = fy;
        for (int k = 0; k < d; ++k, mx += sx, my += sy)
            if (blocks_bolt(canvas, mx, my)) {
                out_x = mx;
                out_y = my;
                struck = true;
                break;
            }
    }
    draw_bolt(canvas, fx, fy, out_x, out_y);
    return struck;
}

bool trace_lightning_path(const BoltCanvas& canvas, double sx, double sy, double tx, double ty, double& out_x,
                          double& out_y) {
    rebuild_passable(canvas.materials);
    EffectLcg& bolt = effect_generators().bolt;
    auto squared_distance = [tx, ty](double x, double y) { return (tx - x) * (tx - x) + (ty - y) * (ty - y); };
    double h = squared_distance(sx, sy);
    const double base = std::atan2(ty - sy, tx - sx);
    double angle = base, travelled = 0, px = sx, py = sy;
    for (int i = 0;
         h >= kBoltStraightLength * kBoltStraightLength && travelled < kMaxBoltLength && i < kMaxBoltSegments; ++i) {
        const float u = float(bolt.draw()) / 32767.0f;
        const float v = float(bolt.draw()) / 32767.0f;
        const double length = std::min(std::sqrt(h), double(u * 20.0f + 5.0f));
        if (angle < base)
            angle += v * 0.65 - 0.15;
        else if (angle > base)
            angle -= v * 0.65 - 0.15;
        else
            angle += v * 0.4 - 0.2;
        const double qx = px + length * std::cos(angle), qy = py + length * std::sin(angle);
        const double h_next = squared_distance(qx, qy);
        if (h_next > h) continue;  // dropped: only the turn remains
        if (cast_bolt_segment(canvas, px, py, qx, qy, out_x, out_y)) return true;
        h = h_next;
        travelled += length;
        px = qx;
        py = qy;
    }
    return cast_bolt_segment(canvas, px, py, tx, ty, out_x, out_y);
}

}  // namespace kr
