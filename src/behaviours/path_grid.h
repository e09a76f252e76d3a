#pragma once
// The creatures' view of the world for path finding: the simulated window at a
// quarter of cell resolution, one grid cell per 4 x 4 world pixels, with flags
// for solid ground, liquid and four kinds of danger, a clearance to the nearest
// solid cell, and per-frame layers of marked creatures and the player's sight
// rays. Main thread only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace kr {

namespace path_flag {
inline constexpr uint8_t fire = 0x01;
inline constexpr uint8_t poison = 0x02;
inline constexpr uint8_t radioactive = 0x04;
inline constexpr uint8_t water = 0x08;
inline constexpr uint8_t mostly_solid = 0x10;
inline constexpr uint8_t liquid = 0x20;
inline constexpr uint8_t solid = 0x40;
inline constexpr uint8_t dangers = fire | poison | radioactive | water;
}  // namespace path_flag

// Blocked-direction bits of a cell.
namespace path_block {
inline constexpr uint8_t left = 1;
inline constexpr uint8_t right = 2;
inline constexpr uint8_t up = 4;
inline constexpr uint8_t down = 8;
}  // namespace path_block

// A world pixel's flag byte: path_flag's solid, liquid and danger bits.
using PathPixelProbe = std::function<uint8_t(int x, int y)>;

inline constexpr int kPathCellPixels = 4;

// What the 16 pixels of one grid cell add up to: its flags and its liquid count.
struct PathCellCounts {
    int solid = 0, wet = 0;
    int danger[4] = {0, 0, 0, 0};

    void add(uint8_t f) {
        if (f & path_flag::solid)
            ++solid;
        else if (f & path_flag::liquid)
            ++wet;
        for (int b = 0; b < 4; ++b) danger[b] += (f >> b) & 1;
    }
    uint8_t flags() const;
};

struct PathGrid {
    int origin_x = 0, origin_y = 0;  // world pixel of the first cell, multiples of 4
    int width = 0, height = 0;       // cells per row, rows
    std::vector<uint8_t> cell_flags;
    std::vector<uint8_t> clearance;     // 0 solid; else the nearest ring (1..3) with solid or outside; 4 none
    std::vector<uint8_t> liquid_count;  // liquid, not solid pixels of the 16
    std::vector<uint8_t> timed_marks;   // path_block bits, cleared at mark_expiry
    std::vector<int> mark_expiry;
    std::vector<int16_t> marker_herd;  // -1 none
    std::vector<int> marker_entity;    // 0 none
    std::vector<uint8_t> ray_marks;    // 1 where a player sight ray passed

    // The grid over the window: origin rounded up to a multiple of 4, every cell's flags and liquid count
    // from the probe of its 16 pixels (any callable (x, y) -> uint8_t, called once a pixel), timed marks
    // carried where old and new cells coincide, and the clearance.
    template <class Probe>
    void rebuild(int window_x, int window_y, int window_width, int window_height, const Probe& probe);
    void expire_timed_marks(int frame);
    void clear_markers();
    void set_marker(float x, float y, unsigned herd, int entity);
    void mark_player_rays(float x, float y, float radius, float start_angle);

    bool empty() const { return width <= 0 || height <= 0; }
    bool inside(int column, int row) const { return column >= 0 && row >= 0 && column < width && row < height; }
    int index(int column, int row) const { return column + row * width; }
    // 0x40 outside the grid.
    uint8_t flags_at(int column, int row) const;
    bool solid_at(int column, int row) const { return (flags_at(column, row) & path_flag::solid) != 0; }
    // The cell and the two above it are free and the cell below is solid.
    bool standing_spot(int column, int row) const;

private:
    // Sizes the layers for the window and carries the timed marks over; the flags are left to fill.
    void resize_for_window(int window_x, int window_y, int window_width, int window_height);
    // Each cell's Chebyshev distance to the nearest solid cell or the grid's edge, capped at 4.
    void compute_clearance();
};

template <class Probe>
void PathGrid::rebuild(int window_x, int window_y, int window_width, int window_height, const Probe& probe) {
    resize_for_window(window_x, window_y, window_width, window_height);
    std::vector<PathCellCounts> row(size_t(width > 0 ? width : 0));
    for (int r = 0; r < height; ++r) {
        std::fill(row.begin(), row.end(), PathCellCounts{});
        const int y0 = origin_y + r * kPathCellPixels;
        for (int y = y0; y < y0 + kPathCellPixels; ++y)
            for (int c = 0, x = origin_x; c < width; ++c)
                for (int k = 0; k < kPathCellPixels; ++k, ++x) row[size_t(c)].add(probe(x, y));
        for (int c = 0; c < width; ++c) {
            const size_t i = size_t(index(c, r));
            cell_flags[i] = row[size_t(c)].flags();
            liquid_count[i] = uint8_t(row[size_t(c)].wet);
        }
    }
    compute_clearance();
}

}  // namespace kr
