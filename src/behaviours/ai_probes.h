#pragma once
// The creatures' probes of the world: cell tests and line walkers over last
// frame's cell read-back, the pixel probe the navigation grid is rebuilt from,
// a line test over the grid's cells, and the per-entity debug filter. They
// keep no state, take no locks and allocate nothing; the world they see is one
// frame late.
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace kr {

class MaterialTable;
struct PathGrid;
struct ReadBacks;

// One byte per material: path_flag's danger bits of its danger_fire,
// danger_poison, danger_radioactive and danger_water.
using MaterialDangerBytes = std::vector<uint8_t>;

// Rebuilds the bytes when the table's material count differs from theirs.
void rebuild_material_danger_bytes(MaterialDangerBytes& danger, const MaterialTable& table);

struct AiProbeView {
    const uint32_t* cells = nullptr;  // 1024 x 576 cell words; null before the first read-back
    int32_t cells_x = 0, cells_y = 0;
    const int32_t* bodies = nullptr;  // above 0 where a rigid body covers the cell; null before the first
    int32_t bodies_x = 0, bodies_y = 0;
    std::span<const uint32_t> material_records;  // as uploaded, word 1 of each the flag word
    std::span<const uint8_t> danger;
};

AiProbeView ai_probe_view(const ReadBacks& reads, std::span<const uint32_t> material_records,
                          std::span<const uint8_t> danger);

// Static material that is not a plain static liquid; false for 0 and unknown indices.
bool is_solid_material(const AiProbeView& v, int material);
// A cell outside the window is solid.
bool is_solid_cell(const AiProbeView& v, int x, int y);
// A cell outside the window is not solid.
bool is_solid_cell_in_view(const AiProbeView& v, int x, int y);
// A liquid that is neither static nor powder; false outside the window.
bool is_liquid_cell(const AiProbeView& v, int x, int y);
// The navigation grid's pixel probe: 0x40 outside the window, under a rigid
// body, on powder and static non-liquid; 0x20 on liquid cell types; with the
// material's danger bits, and the fire bit on a burning cell.
uint8_t path_cell_flags(const AiProbeView& v, int x, int y);

// The walkers sample n = max(1, ceil(longest axis)) steps of the line.
// Blocked by a cell solid for movement or by leaving the window; the endpoints are not tested.
bool ai_line_of_sight(const AiProbeView& v, float x0, float y0, float x1, float y1);
// The same, skipping samples outside the window: the walker of limbs and physics creatures.
bool limb_line_of_sight(const AiProbeView& v, float x0, float y0, float x1, float y1);
// Every sample after the start, the end included, is on a liquid cell inside the window.
bool line_all_liquid(const AiProbeView& v, float x0, float y0, float x1, float y1);
// The first sample, both endpoints included, on a cell hard for rays (powder,
// static non-liquid): true with that sample's point. Samples outside are skipped.
bool raycast_solid(const AiProbeView& v, float x0, float y0, float x1, float y1, float& hit_x, float& hit_y);
// Whether a limb end holds: any of 32 points on the circle of the radius, or
// of 16 on the circle of 0.6 x the radius, lies on a cell solid for movement.
bool solid_ring_probe(const AiProbeView& v, float x, float y, float radius);

// Whether no blocking grid cell lies between two world points: each point in
// the grid cell that holds it, the second one's cell not tested. Blocking is
// solid when strict, mostly solid when not; a tested cell outside the grid
// makes the answer false.
bool path_grid_line_clear(const PathGrid& grid, float x0, float y0, float x1, float y1, bool strict);

// Unit length, returning the former length; a zero vector stays (0, 0).
float normalize_vec2(float& x, float& y);
float random_unit_float(std::mt19937& rng);

// KR_ENTTRACK: "x,y,r" matches entities within r of (x, y); any other text
// the entity whose id is its integer value.
bool entity_track_filter_matches(const std::string& filter, double x, double y, int entity);

}  // namespace kr
