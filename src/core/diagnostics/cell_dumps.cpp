/*
 * Describes the cells of the read-back window as text for three diagnostic switches: counts per
 * material, the runs along one column, and a grid of numbers around one cell. Each dump takes its
 * switch's value and returns an empty string when the switch is unset, or a short notice when no
 * cells have been read back. World coordinates are turned into window positions in material_at,
 * which the column and grid dumps share.
 */
#include "core/diagnostics/cell_dumps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gpu/recording.h"

namespace kr {

namespace {

constexpr uint32_t kMaterialMask = 0xffffu;

std::string format(const char* fmt, auto... args) {
    // The first call only measures. The second is allowed one byte more, for the terminator, which
    // lands on the string's own closing null.
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string out(size_t(n), '\0');
    std::snprintf(out.data(), size_t(n) + 1, fmt, args...);
    return out;
}

// A switch that has nothing to read says so rather than describing an empty window.
std::string no_read_back(const char* name) { return format("%s: no cell read-back yet%c", name, '\n'); }

const char* material_name(const CellDumpWorld& w, uint32_t index) {
    return index < w.names->size() ? (*w.names)[index].c_str() : "?";
}

uint32_t material_flags(const CellDumpWorld& w, uint32_t index) {
    return index < w.flags->size() ? (*w.flags)[index] : 0;
}

// The material at a world cell, or -1 outside the window.
int material_at(const CellDumpWorld& w, int x, int y) {
    const int cx = x - w.origin_x, cy = y - w.origin_y;
    if (cx < 0 || cy < 0 || cx >= kGridW || cy >= kGridH) return -1;
    // Rows lie one after another, kGridW cells each; the bits above the low 16 are not part of the
    // material number.
    return int(w.cells[size_t(cy) * kGridW + cx] & kMaterialMask);
}

}  // namespace

std::string material_histogram_dump(const CellDumpWorld& w, const char* value) {
    if (!value) return {};
    if (!w.cells) return no_read_back("KR_MATHIST");
    // With at least 65,536 counters any masked cell value is a valid index, even one without a
    // name. A longer name list widens the vector, so the loop over names stays inside it too.
    std::vector<int> counts(std::max<size_t>(w.names->size(), kMaterialMask + 1), 0);
    for (size_t i = 0; i < size_t(kGridW) * kGridH; ++i) ++counts[w.cells[i] & kMaterialMask];
    const bool all = std::strcmp(value, "all") == 0;
    std::string out;
    for (uint32_t m = 1; m < counts.size(); ++m) {
        const uint32_t f = material_flags(w, m);
        // Unless "all" is asked for, a material needs bit 2 set and bit 8 clear: flags 2 or 6 are
        // listed, 10 is not. Counts below 31 are left out in either case.
        const bool shown = all || ((f & 2u) && !(f & 8u));
        if (counts[m] >= 31 && shown) out += format("liquid %s: %d%c", material_name(w, m), counts[m], '\n');
    }
    // The same value also serves as a piece of a name, and matches are listed whatever their
    // count, zero included.
    for (uint32_t m = 0; m < w.names->size(); ++m)
        if ((*w.names)[m].find(value) != std::string::npos)
            out += format("window: %s x %d%c", (*w.names)[m].c_str(), counts[m], '\n');
    return out;
}

std::string column_dump(const CellDumpWorld& w, const char* value) {
    int x = 0, y0 = 0, y1 = 0;
    if (!value || std::sscanf(value, "%d,%d,%d", &x, &y0, &y1) != 3) return {};
    if (!w.cells) return no_read_back("KR_COLUMN");
    std::string out;
    // The -1 means both "no run yet" and "outside the window", so close_run prints nothing for
    // either.
    int run_start = 0, run_material = -1;
    auto close_run = [&](int last_y) {
        if (run_material < 0) return;
        const uint32_t m = uint32_t(run_material);
        out += format("column x=%d y %d..%d: %s (%d, flags %u)%c", x, run_start, last_y,
                      m == 0 ? "air" : material_name(w, m), run_material, material_flags(w, m), '\n');
    };
    for (int y = y0; y <= y1; ++y) {
        const int m = material_at(w, x, y);
        // A line is written only when the material changes. For y 0 to 5 holding 0, 0, 0, 7, 7, 7
        // the change at y = 3 closes 0..2 as air, and the call after the loop closes 3..5.
        if (m == run_material) continue;
        close_run(y - 1);
        run_start = y;
        run_material = m;
    }
    // The last run has no change after it to close it.
    close_run(y1);
    return out;
}

std::string cells_around_dump(const CellDumpWorld& w, const char* value) {
    int x = 0, y = 0;
    if (!value || std::sscanf(value, "%d,%d", &x, &y) != 2) return {};
    if (!w.cells) return no_read_back("KR_CELLS");
    std::string out;
    // This gives 13 rows of 17 cells with the asked cell in the middle; cells outside the window
    // show as -1, so the grid keeps its shape at the edges.
    for (int cy = y - 6; cy <= y + 6; ++cy) {
        for (int cx = x - 8; cx <= x + 8; ++cx) out += format("%4d", material_at(w, cx, cy));
        out += format("  y=%d%c", cy, '\n');
    }
    return out;
}

}  // namespace kr
