#include "gpu/window_cells.h"

#include <algorithm>
#include <cmath>

#include "data/material_gpu.h"
#include "gpu/recording.h"

namespace kr {

namespace {

// Offsets in 64 bits: a script may pass any int.
bool in_grid(int64_t dx, int64_t dy) { return dx >= 0 && dx < kGridW && dy >= 0 && dy < kGridH; }

// The read-back word of a world cell; air where the read-back holds none.
uint32_t read_back_material(const CellTestView& view, int64_t x, int64_t y) {
    const int64_t dx = x - view.cells_x, dy = y - view.cells_y;
    if (!view.cells || !in_grid(dx, dy)) return 0;
    return view.cells[size_t(dy) * kGridW + size_t(dx)] & 0xFFFFu;
}

size_t record_count(const CellTestView& view) { return view.material_records.size() / kMaterialRecordWords; }

}  // namespace

int window_material(const CellTestView& view, int32_t x, int32_t y) {
    if (!view.cells || !in_grid(int64_t(x) - view.cells_x, int64_t(y) - view.cells_y)) return -1;
    return int(read_back_material(view, x, y));
}

bool window_holds_box(const CellTestView& view, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!view.cells) return false;
    return x0 >= view.cells_x && y0 >= view.cells_y && int64_t(x1) < int64_t(view.cells_x) + kGridW &&
           int64_t(y1) < int64_t(view.cells_y) + kGridH;
}

std::vector<int> window_materials(const CellTestView& view, size_t material_count) {
    std::vector<int> out;
    if (!view.cells) return out;
    std::vector<bool> seen(material_count);
    for (size_t i = 0; i < size_t(kGridW) * kGridH; ++i) {
        const uint32_t m = view.cells[i] & 0xFFFFu;
        if (m >= material_count || seen[m]) continue;
        seen[m] = true;
        out.push_back(int(m));
    }
    return out;
}

int count_cells_in_box(const CellTestView& view, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Only the part of the box inside the window is walked.
    const int64_t ax = std::max<int64_t>(x0, view.view_x),
                  bx = std::min<int64_t>(x1, int64_t(view.view_x) + kGridW - 1);
    const int64_t ay = std::max<int64_t>(y0, view.view_y),
                  by = std::min<int64_t>(y1, int64_t(view.view_y) + kGridH - 1);
    int count = 0;
    for (int64_t y = ay; y <= by; ++y)
        for (int64_t x = ax; x <= bx; ++x) {
            const uint32_t m = read_back_material(view, x, y);
            if (m == 0 || m >= record_count(view)) continue;
            if ((view.material_records[m * kMaterialRecordWords + 1] & kMatKindGas) == 0) ++count;
        }
    return count;
}

RayHit raycast_cells(const CellTestView& view, double x0, double y0, double x1, double y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return {false, x1, y1};
    // No ray this long stays inside the window, so a longer one is walked toward a nearer end on its
    // line; quarter differences never overflow. The walk then takes at most 2^41 half-cell steps,
    // counted in 64 bits, and ends within a few thousand of them, at the window's edge at the latest.
    constexpr double kFarthest = 0x1p40;
    const double qx = x1 * 0.25 - x0 * 0.25, qy = y1 * 0.25 - y0 * 0.25, q = std::hypot(qx, qy);
    const bool far = q > kFarthest / 4;
    const double dx = far ? qx / q * kFarthest : x1 - x0, dy = far ? qy / q * kFarthest : y1 - y0;
    const int64_t steps = std::max<int64_t>(1, int64_t(std::ceil(2 * std::hypot(dx, dy))));
    RayHit free{true, x0, y0};
    for (int64_t i = 1; i <= steps; ++i) {
        const double t = double(i) / double(steps);
        const double px = x0 + t * dx, py = y0 + t * dy;
        const double cx = std::floor(px) - view.view_x, cy = std::floor(py) - view.view_y;
        if (!(cx >= 0 && cx < kGridW && cy >= 0 && cy < kGridH)) return free;
        if (cell_blocks_flask(view, int32_t(cx) + view.view_x, int32_t(cy) + view.view_y)) return free;
        free.x = px;
        free.y = py;
    }
    return {false, x1, y1};
}

}  // namespace kr
