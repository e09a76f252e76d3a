#pragma once
// The creatures' view of the world for path finding: the simulated window at a
// quarter of cell resolution, one grid cell per 4 x 4 world pixels, with flags
// for solid ground, liquid and four kinds of danger, a clearance to the nearest
// solid cell, and per-frame layers of marked creatures and the player's sight
// rays. Main thread only.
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

    void rebuild(int window_x, int window_y, int window_width, int window_height, const PathPixelProbe& probe);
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
};

}  // namespace kr
