/*
 * Answers the creatures' questions about the terrain by reading cell words and material flags
 * through a borrowed view. Point tests map a world pixel into the 1024 x 576 window and classify
 * its material. The line probes share one sampling walker and differ in which samples stop it,
 * whether the ends count and what a sample outside the window means. The grid line test works on
 * the coarser navigation cells instead, and the ring probe repeats the point test around a circle.
 */
#include "behaviours/ai_probes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "behaviours/path_grid.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "gpu/cell_word.h"
#include "gpu/read_backs.h"
#include "lua/random_unit.h"

namespace kr {

namespace {

constexpr int kWindowW = 1024, kWindowH = 576;
constexpr uint32_t kStaticBit = kMatKindStatic;
constexpr uint32_t kLiquidType = kMatFlagLiquidType;
constexpr uint32_t kPowder = kMatFlagSand;
constexpr int kRingOuter = 32, kRingInner = 16;
constexpr float kRingInnerScale = 0.6f;

// The index is the bit number in the danger byte, so reordering the names changes what each stored
// bit means.
constexpr const char* kDangerProps[4] = {"danger_fire", "danger_poison", "danger_radioactive", "danger_water"};

// The flag word of a material, 0 for air and indices the table lacks.
uint32_t flag_word(const AiProbeView& v, int material) {
    // Guards the record lookup: dividing the span's length by the record size gives the number of
    // whole records.
    if (material <= 0 || size_t(material) >= v.material_records.size() / kMaterialRecordWords) return 0;
    return v.material_records[size_t(material) * kMaterialRecordWords + 1];
}

// Loose powder lacks the static bit and does not count as solid here. A static liquid is passable
// too, unless it also carries the powder bit.
bool solid_for_movement(uint32_t f) { return (f & kStaticBit) && (f & (kLiquidType | kPowder)) != kLiquidType; }
bool liquid(uint32_t f) { return (f & (kLiquidType | kPowder | kStaticBit)) == kLiquidType; }
// Unlike solid_for_movement, this stops at any powder, static or not, so a ray can hit a cell that
// a line of sight passes through.
bool hard_for_rays(uint32_t f) { return (f & kPowder) || ((f & kStaticBit) && !(f & kLiquidType)); }

// The window's cell word at a world pixel; false outside the window.
bool cell_at(const AiProbeView& v, int x, int y, uint32_t& cell) {
    // The window moves with its origin, so world pixels are made relative to it first. On false
    // the output word is left unwritten and must not be read.
    const int cx = x - v.cells_x, cy = y - v.cells_y;
    if (!v.cells || cx < 0 || cy < 0 || cx >= kWindowW || cy >= kWindowH) return false;
    cell = v.cells[size_t(cy) * kWindowW + size_t(cx)];
    return true;
}

bool under_body(const AiProbeView& v, int x, int y) {
    // The body mask has its own origin, which may differ from that of the cells.
    const int bx = x - v.bodies_x, by = y - v.bodies_y;
    if (!v.bodies || bx < 0 || by < 0 || bx >= kWindowW || by >= kWindowH) return false;
    return v.bodies[size_t(by) * kWindowW + size_t(bx)] > 0;
}

// What a sample of a walker meets.
enum class Sample { outside, stop, pass };

// Walks evenly spaced samples and returns false at the first stop; a test that returns outside
// does not end the walk. The step count is at least 1, so a zero-length line never divides by
// zero. From (0, 0) to (3, 1) there are 3 steps, and with first 1 and the end left out, the
// samples are at x = 1 and x = 2.
template <typename Test>
bool walk_line(float x0, float y0, float x1, float y1, int first, bool last_inclusive, Test test) {
    const float dx = x1 - x0, dy = y1 - y0;
    const int n = std::max(1, int(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))));
    const int last = last_inclusive ? n : n - 1;
    for (int i = first; i <= last; ++i) {
        const float sx = x0 + float(i) * dx / float(n), sy = y0 + float(i) * dy / float(n);
        if (test(sx, sy) == Sample::stop) return false;
    }
    return true;
}

// The caller picks the result for a sample outside the window, which is the difference between the
// two sight tests. Floor keeps negative coordinates right: -0.5 belongs to pixel -1, while a plain
// cast would give 0.
Sample solid_sample(const AiProbeView& v, float x, float y, Sample outside) {
    uint32_t cell;
    if (!cell_at(v, int(std::floor(x)), int(std::floor(y)), cell)) return outside;
    return solid_for_movement(flag_word(v, int(cell_material(cell)))) ? Sample::stop : Sample::pass;
}

}  // namespace

void rebuild_material_danger_bytes(MaterialDangerBytes& danger, const MaterialTable& table) {
    // Only the count is compared, so properties changed in a table of the same size do not refresh
    // the bytes.
    if (danger.size() == table.size()) return;
    danger.assign(table.size(), 0);
    for (size_t m = 0; m < table.size(); ++m)
        for (int b = 0; b < 4; ++b)
            if (table.materials[m].prop_float(kDangerProps[b], 0.0f) != 0.0f) danger[m] |= uint8_t(1u << b);
}

// The view copies no cells, records or danger bytes. The spans' owners must outlive it, and it
// should be built again for each new read-back.
AiProbeView ai_probe_view(const ReadBacks& reads, std::span<const uint32_t> material_records,
                          std::span<const uint8_t> danger) {
    AiProbeView v;
    v.cells = reads.cells_if_read();
    v.cells_x = reads.cells_x;
    v.cells_y = reads.cells_y;
    v.bodies = reads.bodies_if_read();
    v.bodies_x = reads.bodies_x;
    v.bodies_y = reads.bodies_y;
    v.material_records = material_records;
    v.danger = danger;
    return v;
}

bool is_solid_material(const AiProbeView& v, int material) { return solid_for_movement(flag_word(v, material)); }

bool is_solid_cell(const AiProbeView& v, int x, int y) {
    uint32_t cell;
    return !cell_at(v, x, y, cell) || is_solid_material(v, int(cell_material(cell)));
}

bool is_solid_cell_in_view(const AiProbeView& v, int x, int y) {
    uint32_t cell;
    return cell_at(v, x, y, cell) && is_solid_material(v, int(cell_material(cell)));
}

bool is_liquid_cell(const AiProbeView& v, int x, int y) {
    uint32_t cell;
    return cell_at(v, x, y, cell) && liquid(flag_word(v, int(cell_material(cell))));
}

uint8_t path_cell_flags(const AiProbeView& v, int x, int y) {
    uint32_t cell;
    if (!cell_at(v, x, y, cell)) return path_flag::solid;
    if (under_body(v, x, y)) return path_flag::solid;
    const int m = int(cell_material(cell));
    const uint32_t f = flag_word(v, m);
    // A zero flag word ends the probe before the danger and burning bits are looked at, so air is
    // reported as free.
    if (f == 0) return 0;
    // The burning bit sets the fire bit: a burning cell of a fire-danger material is still fire, not poison.
    uint8_t d = size_t(m) < v.danger.size() ? v.danger[size_t(m)] : 0;
    if (cell_burning(cell)) d |= path_flag::fire;
    // Has to come before the liquid test: a powder whose cell type is liquid is reported as solid,
    // not as liquid.
    if (hard_for_rays(f)) return d | path_flag::solid;
    if (f & kLiquidType) return d | path_flag::liquid;
    return d;
}

// Points at most one pixel apart on both axes give a single step and no sample between them, so
// the answer is true without reading a cell.
bool ai_line_of_sight(const AiProbeView& v, float x0, float y0, float x1, float y1) {
    bool left = false;
    const bool clear = walk_line(x0, y0, x1, y1, 1, false, [&](float x, float y) {
        const Sample s = solid_sample(v, x, y, Sample::outside);
        if (s == Sample::outside) left = true;
        return s == Sample::pass ? Sample::pass : Sample::stop;
    });
    return clear && !left;
}

bool limb_line_of_sight(const AiProbeView& v, float x0, float y0, float x1, float y1) {
    return walk_line(x0, y0, x1, y1, 1, false, [&](float x, float y) { return solid_sample(v, x, y, Sample::pass); });
}

bool line_all_liquid(const AiProbeView& v, float x0, float y0, float x1, float y1) {
    // The start is not tested, so a line may begin outside the liquid, but one sample outside the
    // window or on another material fails it.
    return walk_line(x0, y0, x1, y1, 1, true, [&](float x, float y) {
        return is_liquid_cell(v, int(std::floor(x)), int(std::floor(y))) ? Sample::pass : Sample::stop;
    });
}

bool raycast_solid(const AiProbeView& v, float x0, float y0, float x1, float y1, float& hit_x, float& hit_y) {
    // The walker returns false when stopped, so the negation makes a hit true. The hit point is
    // the sample's position, not the cell's edge, and stays unwritten without a hit.
    return !walk_line(x0, y0, x1, y1, 0, true, [&](float x, float y) {
        uint32_t cell;
        if (!cell_at(v, int(std::floor(x)), int(std::floor(y)), cell)) return Sample::pass;
        if (!hard_for_rays(flag_word(v, int(cell_material(cell))))) return Sample::pass;
        hit_x = x;
        hit_y = y;
        return Sample::stop;
    });
}

bool solid_ring_probe(const AiProbeView& v, float x, float y, float radius) {
    // Points are spread evenly by angle and the first solid one ends the search. A radius of 10
    // tests circles of 10 and 6; the centre is not tested.
    auto ring = [&](int points, float r) {
        for (int i = 0; i < points; ++i) {
            const float a = float(i) * 2.0f * float(M_PI) / float(points);
            if (is_solid_cell_in_view(v, int(std::floor(x + std::cos(a) * r)), int(std::floor(y + std::sin(a) * r))))
                return true;
        }
        return false;
    };
    return ring(kRingOuter, radius) || ring(kRingInner, radius * kRingInnerScale);
}

bool path_grid_line_clear(const PathGrid& grid, float x0, float y0, float x1, float y1, bool strict) {
    // Grid cells are 4 pixels wide. Floor on the quotient puts pixel -1 in cell -1 for origin 0,
    // where integer division would give 0.
    auto cell_of = [](float p, int origin) { return int(std::floor((std::floor(p) - float(origin)) / 4.0f)); };
    const int c0 = cell_of(x0, grid.origin_x), r0 = cell_of(y0, grid.origin_y);
    const int c1 = cell_of(x1, grid.origin_x), r1 = cell_of(y1, grid.origin_y);
    // Stepping along the longer axis keeps the slope at 1 or less, so the other axis moves by at
    // most one cell a step.
    const bool x_major = std::abs(c1 - c0) >= std::abs(r1 - r0);
    const int from = x_major ? c0 : r0, to = x_major ? c1 : r1;
    const int minor_diff = x_major ? r1 - r0 : c1 - c0;
    if (from == to) return true;
    const int step = to > from ? 1 : -1, minor_step = minor_diff < 0 ? -1 : 1;
    const float slope = std::fabs(float(minor_diff) / float(to - from));
    const uint8_t blocking = strict ? path_flag::solid : path_flag::mostly_solid;
    int minor = x_major ? r0 : c0;
    float acc = 0;
    bool clear = true;
    // The accumulated slope rounds to the nearest minor cell. From (0, 0) to (4, 2) the slope is
    // 0.5, and the cells tested are (0, 0), (1, 1), (2, 1) and (3, 2); the end cell is left out.
    for (int major = from; major != to; major += step) {
        const int c = x_major ? major : minor, r = x_major ? minor : major;
        if (!grid.inside(c, r))
            clear = false;
        else if (grid.cell_flags[size_t(grid.index(c, r))] & blocking)
            return false;
        acc += slope;
        if (acc >= 0.5f) {
            minor += minor_step;
            acc -= 1.0f;
        }
    }
    return clear;
}

float normalize_vec2(float& x, float& y) {
    const float length = std::hypot(x, y);
    // Dividing only by a positive length avoids a division by zero; (3, 4) becomes (0.6, 0.8) and
    // returns 5.
    if (length > 0) {
        x /= length;
        y /= length;
    } else {
        x = y = 0;
    }
    return length;
}

float random_unit_float(std::mt19937& rng) { return float(random_unit(rng)); }

bool entity_track_filter_matches(const std::string& filter, double x, double y, int entity) {
    float fx, fy, r;
    // All three numbers must parse for the circle test, whose edge is excluded. Anything else
    // falls through to the id: "12,5" is read as 12, and text without a leading number as 0.
    if (std::sscanf(filter.c_str(), "%f,%f,%f", &fx, &fy, &r) == 3) return std::hypot(x - fx, y - fy) < r;
    return std::atoi(filter.c_str()) == entity;
}

}  // namespace kr
