/*
 * Keeps a coarse grid of the world for path searches. A rebuild sizes the layers, turns pixel
 * counts into cell flags and derives the clearance last, since it reads those flags. Timed marks
 * are carried over to the new grid, while creature markers and sight rays start blank and must be
 * set again.
 */
#include "behaviours/path_grid.h"

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

constexpr int kCellPixels = kPathCellPixels;
constexpr int kMostlySolidAbove = 14;
constexpr int kLiquidAbove = 10;
constexpr int kDangerAbove = 2;
constexpr int kClearanceRings = 3;
constexpr int kRays = 12;

// Works below zero too: 5 gives 8 and -5 gives -4.
int ceil_to_cell(int v) { return int(std::ceil(v / 4.0)) * kCellPixels; }

}  // namespace

// One solid pixel makes the cell solid and rules out liquid. Of 16 pixels, mostly solid takes 15,
// liquid 11 and a danger 3.
uint8_t PathCellCounts::flags() const {
    uint8_t f = 0;
    if (solid > 0) f |= path_flag::solid;
    if (solid > kMostlySolidAbove) f |= path_flag::mostly_solid;
    if (wet > kLiquidAbove && solid == 0) f |= path_flag::liquid;
    for (int b = 0; b < 4; ++b)
        if (danger[b] > kDangerAbove) f |= uint8_t(1u << b);
    return f;
}

void PathGrid::resize_for_window(int window_x, int window_y, int window_width, int window_height) {
    const int old_x = origin_x, old_y = origin_y, old_w = width, old_h = height;
    std::vector<uint8_t> old_marks = std::move(timed_marks);
    std::vector<int> old_expiry = std::move(mark_expiry);

    origin_x = ceil_to_cell(window_x);
    origin_y = ceil_to_cell(window_y);
    // The last column can reach 3 pixels past the window: x 5 and width 100 give origin 8 and 100
    // / 4 = 25 cells, up to pixel 107, though the window ends at 104.
    width = std::max(0, (window_width + window_x - origin_x + 3) / kCellPixels);
    height = std::max(0, (window_height + window_y - origin_y + 3) / kCellPixels);
    const size_t n = size_t(width) * size_t(height);
    cell_flags.assign(n, 0);
    clearance.assign(n, 0);
    liquid_count.assign(n, 0);
    timed_marks.assign(n, 0);
    mark_expiry.assign(n, 0);
    marker_herd.assign(n, -1);
    marker_entity.assign(n, 0);
    ray_marks.assign(n, 0);

    // Old cells lie on the new ones only when the origins differ by whole cells.
    const int dx = origin_x - old_x, dy = origin_y - old_y;
    if (old_marks.empty() || dx % kCellPixels || dy % kCellPixels) return;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            // After a move of 8 pixels right, new column 0 was old column 2.
            const int oc = c + dx / kCellPixels, orow = r + dy / kCellPixels;
            if (oc < 0 || orow < 0 || oc >= old_w || orow >= old_h) continue;
            const size_t from = size_t(oc + orow * old_w), to = size_t(index(c, r));
            timed_marks[to] = old_marks[from];
            mark_expiry[to] = old_expiry[from];
        }
}

void PathGrid::compute_clearance() {
    constexpr int cap = kClearanceRings + 1;
    // Per row, the distance along the row to the nearest solid cell; past the edges counts as solid.
    std::vector<uint8_t> along(cell_flags.size());
    for (int r = 0; r < height; ++r) {
        int d = 0;  // the cell left of the row is outside
        for (int c = 0; c < width; ++c) {
            // Five free cells between solid ones get 1 2 3 4 4 here, and the pass back makes that
            // 1 2 3 2 1.
            d = (cell_flags[size_t(index(c, r))] & path_flag::solid) ? 0 : std::min(d + 1, cap);
            along[size_t(index(c, r))] = uint8_t(d);
        }
        d = 0;
        for (int c = width - 1; c >= 0; --c) {
            uint8_t& a = along[size_t(index(c, r))];
            d = a == 0 ? 0 : std::min(d + 1, cap);
            a = uint8_t(std::min<int>(a, d));
        }
    }
    // The nearest ring: the least over the rows within 3 of max(row distance, distance along that row).
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int best = along[size_t(index(c, r))];
            // A row k away can't give less than k, so the loop stops once k reaches the best.
            for (int k = 1; k < cap && k < best; ++k) {
                const int up = r - k >= 0 ? along[size_t(index(c, r - k))] : 0;
                const int down = r + k < height ? along[size_t(index(c, r + k))] : 0;
                best = std::min(best, std::max(k, std::min(up, down)));
            }
            clearance[size_t(index(c, r))] = uint8_t(best);
        }
}

// A mark is gone from its expiry frame on, not after it.
void PathGrid::expire_timed_marks(int frame) {
    for (size_t i = 0; i < timed_marks.size(); ++i)
        if (timed_marks[i] && mark_expiry[i] <= frame) timed_marks[i] = 0;
}

void PathGrid::clear_markers() {
    std::fill(marker_herd.begin(), marker_herd.end(), int16_t(-1));
    std::fill(marker_entity.begin(), marker_entity.end(), 0);
    std::fill(ray_marks.begin(), ray_marks.end(), uint8_t(0));
}

void PathGrid::set_marker(float x, float y, unsigned herd, int entity) {
    const int c = int(std::floor((x - float(origin_x)) * 0.25f)), r = int(std::floor((y - float(origin_y)) * 0.25f));
    if (!inside(c, r)) return;
    const size_t i = size_t(index(c, r));
    // A herd from 128 up leaves the cell unmarked, but its entity can still be found as a target.
    marker_herd[i] = herd < 128 ? int16_t(herd) : int16_t(-1);
    marker_entity[i] = entity;
}

void PathGrid::mark_player_rays(float x, float y, float radius, float start_angle) {
    if (radius <= 0) return;
    // Radius 40 gives 10 steps of 4 pixels; below 8 only the two ends are sampled.
    int steps = int(radius / 4);
    if (steps < 2) steps = 1;
    for (int i = 0; i < kRays; ++i) {
        const float a = start_angle + float(i) * float(M_PI / 6);
        const float dx = std::cos(a), dy = std::sin(a);
        for (int j = 0; j <= steps; ++j) {
            const float t = radius * float(j) / float(steps);
            const int c = int(std::floor((x + dx * t - float(origin_x)) * 0.25f));
            const int r = int(std::floor((y + dy * t - float(origin_y)) * 0.25f));
            if (!inside(c, r) || solid_at(c, r)) break;
            ray_marks[size_t(index(c, r))] = 1;
        }
    }
}

uint8_t PathGrid::flags_at(int column, int row) const {
    return inside(column, row) ? cell_flags[size_t(index(column, row))] : path_flag::solid;
}

// The row below the grid counts as solid ground, but so does the space above it, so the top two
// rows never qualify.
bool PathGrid::standing_spot(int column, int row) const {
    return !solid_at(column, row) && !solid_at(column, row - 1) && !solid_at(column, row - 2) &&
           solid_at(column, row + 1);
}

}  // namespace kr
