// The cell counts of the test hooks over the last cell read-back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "core/testing/test_hooks.h"
#include "data/material_table.h"
#include "gpu/cell_word.h"
#include "gpu/recording.h"

namespace kr {

namespace {

constexpr uint32_t kCellBit26 = 1u << 26;

// One call yields at most 511 characters, as snprintf cuts off the rest, so the longer reports are
// put together from several calls.
std::string formatted(const char* format, auto... values) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, values...);
    return buf;
}

// The read-back word of a world cell, null outside the window or before the first read-back.
const uint32_t* cell_at(const ReadBacks& reads, long long x, long long y) {
    const uint32_t* cells = reads.cells_if_read();
    // Turns world coordinates into window coordinates, then into a row-major index. With the
    // window origin at (100, 200), world cell (103, 202) becomes (3, 2) and index 2 * kGridW + 3.
    // Cells left of or above the origin give negative values and are refused below.
    const long long wx = x - reads.cells_x, wy = y - reads.cells_y;
    if (!cells || wx < 0 || wy < 0 || wx >= kGridW || wy >= kGridH) return nullptr;
    return cells + size_t(wy) * kGridW + size_t(wx);
}

// World cells x0..x1, y0..y1 in 64 bits, so that a box near the int limits keeps its size.
struct WideBox {
    long long x0, y0, x1, y1;
};

// Both corners stay inclusive: a box from 5 to 5 is one cell wide, not empty.
WideBox wide(const CellBox& b) { return {b.x0, b.y0, b.x1, b.y1}; }

// Calls f(word) for every cell of the box that lies in the read-back.
template <class F>
void for_cells_in_box(const ReadBacks& reads, const WideBox& box, F f) {
    if (!reads.cells_if_read()) return;
    // Clipping to the window first is what allows the unchecked dereference of cell_at in the
    // loop. A box that misses the window ends up with x0 above x1 or y0 above y1, and f is then
    // not called at all.
    const long long x0 = std::max<long long>(box.x0, reads.cells_x);
    const long long y0 = std::max<long long>(box.y0, reads.cells_y);
    const long long x1 = std::min<long long>(box.x1, reads.cells_x + kGridW - 1LL);
    const long long y1 = std::min<long long>(box.y1, reads.cells_y + kGridH - 1LL);
    for (long long y = y0; y <= y1; ++y)
        for (long long x = x0; x <= x1; ++x) f(*cell_at(reads, x, y));
}

const MaterialDef* material_of(const MaterialTable& materials, uint32_t cell) {
    const uint32_t m = cell_material(cell);
    // A cell word may carry a material number past the end of the table; callers get null for it
    // and have to handle that.
    return m < materials.size() ? &materials.materials[m] : nullptr;
}

// The -1 lets callers compare every cell against the result without a separate test for a table
// that lacks the material.
int index_or_minus_one(const MaterialTable& materials, const char* name) {
    const MaterialDef* m = materials.find(name);
    return m ? m->index : -1;
}

}  // namespace

// The two parts treat the box differently. The map walks the box's own coordinates and draws a dot
// for cells outside the read-back, so its rows stay aligned, while the counts below cover just the
// cells that lie inside it.
std::string mat_box_text(const ReadBacks& reads, const MaterialTable& materials, const MatBoxSwitch& s, int frame) {
    std::string out;
    if (s.map) {
        // The map shows at most a window's size of the box from its top-left corner.
        const long long y1 = std::min<long long>(s.box.y1, s.box.y0 + kGridH - 1LL);
        const long long x1 = std::min<long long>(s.box.x1, s.box.x0 + kGridW - 1LL);
        for (long long y = s.box.y0; y <= y1; ++y) {
            std::string row;
            for (long long x = s.box.x0; x <= x1; ++x) {
                const uint32_t* cell = cell_at(reads, x, y);
                // Material 0, an unknown material number and a missing cell all lead to null here
                // and appear as a dot.
                const MaterialDef* m = cell && cell_material(*cell) != 0 ? material_of(materials, *cell) : nullptr;
                row += m && !m->name.empty() ? m->name[0] : '.';
            }
            out += formatted("%5d %s%c", int(y), row.c_str(), '\n');
        }
    }
    // An ordered map makes the names come out sorted, which keeps the line comparable between
    // runs.
    std::map<std::string, int> counts;
    for_cells_in_box(reads, wide(s.box), [&](uint32_t cell) {
        const MaterialDef* m = material_of(materials, cell);
        ++counts[m ? m->name : "?"];
        // This entry is counted on top of the cell's material, so the printed numbers can add up
        // to more than the number of cells.
        if (cell & kCellBit26) ++counts["(bit 26)"];
    });
    out += formatted("frame %d: box", frame);
    for (const auto& [name, n] : counts) out += formatted(" %s %d", name.c_str(), n);
    return out + "\n";
}

long count_solid_cells(const ReadBacks& reads, const MaterialTable& materials, const CellBox& box) {
    // The property lookup is done once per material and stored by index, leaving a cheap array
    // read for each cell. It relies on every material's index being below the table size.
    std::vector<char> solid(materials.size());
    for (const MaterialDef& m : materials.materials)
        solid[size_t(m.index)] = m.cell_type == kCellSolid || m.prop_int("liquid_sand", 0) != 0;
    long n = 0;
    for_cells_in_box(reads, wide(box), [&](uint32_t cell) {
        const uint32_t m = cell_material(cell);
        // The range test comes first so that a material number outside the table counts as not
        // solid instead of reading past the vector.
        n += m < solid.size() && solid[m];
    });
    return n;
}

FireCounts count_fire_cells(const ReadBacks& reads, const MaterialTable& materials) {
    FireCounts c;
    const uint32_t* cells = reads.cells_if_read();
    if (!cells) return c;
    const int fire = index_or_minus_one(materials, "fire");
    for (size_t i = 0; i < size_t(kGridW) * kGridH; ++i) {
        // The two counts are independent: a burning cell whose material is fire raises both.
        c.burning += cell_burning(cells[i]);
        c.flames += int(cell_material(cells[i])) == fire;
    }
    return c;
}

CellHistCounts cell_hist_counts(const ReadBacks& reads, const MaterialTable& materials, const CellHistSwitch& s) {
    CellHistCounts c;
    const int fire = index_or_minus_one(materials, "fire"), oil = index_or_minus_one(materials, "oil");
    // Turns a start and a size into inclusive corners, widening before the addition so that large
    // values do not overflow. With x 10 and width 5 the last column is 14; with width 0 it is 9,
    // which leaves the box empty.
    const WideBox box{s.x, s.y, s.x + (long long)s.width - 1, s.y + (long long)s.height - 1};
    for_cells_in_box(reads, box, [&](uint32_t cell) {
        const int m = int(cell_material(cell));
        c.fire += m == fire;
        c.oil += m == oil;
        // Here a burning flag on material 0 is ignored, unlike in count_fire_cells, which takes
        // the flag alone.
        c.burning += cell_burning(cell) && m != 0;
    });
    return c;
}

std::string bounce_fx_text(const ReadBacks& reads, const MaterialTable& materials, double x, double y, int frame) {
    // A point that is not a finite cell position sees no cells.
    auto cell_of = [](double v) {
        // Casting a double outside the range of long long is undefined, hence the clamp before the
        // cast. NaN and infinities become 2^60, so far from the window that the box finds no
        // cells, yet small enough that adding or subtracting 16 cannot overflow.
        return std::isfinite(v) ? (long long)std::floor(std::clamp(v, -1e15, 1e15)) : 1LL << 60;
    };
    const long long cx = cell_of(x), cy = cell_of(y);
    int solid = 0;
    std::map<std::string, int> kinds;
    // The area is a square of 33 by 33 cells, 1089 in all, and not a disc.
    for_cells_in_box(reads, WideBox{cx - 16, cy - 16, cx + 16, cy + 16}, [&](uint32_t cell) {
        const MaterialDef* m = material_of(materials, cell);
        // Empty cells and gases, fires and untyped materials (air) do not count.
        if (!m || (m->cell_type != kCellSolid && m->cell_type != kCellLiquid)) return;
        // Liquids are counted here along with solids, although the printed line calls them all
        // solid cells.
        ++solid;
        // The key holds the name with its hp and durability, so each kind gets one line with its
        // resistance. Materials without these properties are shown with hp 100 and durability 0.
        ++kinds[m->name + " hp " + std::to_string(m->prop_int("hp", 100)) + " dur " +
                std::to_string(m->prop_int("durability", 0))];
    });
    std::string out =
        formatted("frame %d: bounce fx test at (%.0f, %.0f): %d solid cells within 16%c", frame, x, y, solid, '\n');
    for (const auto& [text, n] : kinds) out += formatted("   %s x %d%c", text.c_str(), n, '\n');
    return out;
}

}  // namespace kr
