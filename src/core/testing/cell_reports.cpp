/*
 * Turns the cell words of a read-back into report text and leaves the printing to the caller.
 * Names are resolved to material indices by a linear search, each cell word is reduced to its
 * index, and a bounded formatter builds the lines. Two reports share one sweep that gathers count,
 * sums and bounds for a single material; the count report uses a histogram, and the region report
 * looks cells up by world position. Code that indexes the cell array directly tests it for null
 * first, and nothing is kept between calls.
 */
#include "core/testing/cell_reports.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "gpu/cell_word.h"
#include "gpu/recording.h"
#include "gpu/window_cells.h"
#include "lua/api_args.h"

namespace kr {

namespace {

constexpr size_t kCells = size_t(kGridW) * kGridH;

// The index of a material name; -1 when no material has it.
int index_of(const CellReportView& v, const std::string& name) {
    // The first match wins, so a duplicated name resolves to its lowest index.
    const auto it = std::find(v.names.begin(), v.names.end(), name);
    return it == v.names.end() ? -1 : int(it - v.names.begin());
}

// The pointer refers into the view's names and is good only as long as they live; an index past
// the table prints as "?".
const char* name_of(const CellReportView& v, uint32_t m) { return m < v.names.size() ? v.names[m].c_str() : "?"; }

uint32_t material_at(const CellReportView& v, size_t i) { return cell_material(v.cells.cells[i]); }

// Per material index below 65536, its cells in the read-back.
std::vector<long> material_histogram(const CellReportView& v) {
    // Sized by the material mask and not by the number of names, so cells whose material has no
    // name are counted too.
    std::vector<long> counts(kCellMaterialMask + 1);
    if (v.cells.cells)
        for (size_t i = 0; i < kCells; ++i) ++counts[material_at(v, i)];
    return counts;
}

template <typename... Args>
void append(std::string& out, const char* format, Args... args) {
    char line[512];
    // snprintf returns the length the full text needs, not what it wrote: for a 600-character
    // result, 511 characters are appended. A negative result appends nothing.
    const int n = std::snprintf(line, sizeof line, format, args...);
    if (n > 0) out.append(line, std::min(size_t(n), sizeof line - 1));
}

struct MaterialCells {
    long count = 0;
    double sum_x = 0, sum_y = 0;
    // The bounds start inverted so that the first cell sets all four; they mean something only
    // when count is above 0.
    int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
};

MaterialCells cells_of(const CellReportView& v, int material) {
    MaterialCells c;
    // -1 stands for an unknown name and must stop here, since the cast below would turn it into a
    // huge unsigned index.
    if (!v.cells.cells || material < 0) return c;
    for (size_t i = 0; i < kCells; ++i) {
        if (material_at(v, i) != uint32_t(material)) continue;
        // Cells are stored row by row: i = kGridW + 3 is column 3 of row 1, so world (cells_x + 3,
        // cells_y + 1).
        const int x = v.cells.cells_x + int(i % kGridW), y = v.cells.cells_y + int(i / kGridW);
        ++c.count;
        c.sum_x += x;
        c.sum_y += y;
        c.x0 = std::min(c.x0, x);
        c.x1 = std::max(c.x1, x);
        c.y0 = std::min(c.y0, y);
        c.y1 = std::max(c.y1, y);
    }
    return c;
}

}  // namespace

std::string material_count_line(const CellReportView& v, int tick, const std::string& materials) {
    const std::vector<long> counts = material_histogram(v);
    std::string out;
    append(out, "frame %d:", tick);
    if (materials == "*") {
        // Index 0 is skipped, so "*" does not report air.
        for (uint32_t m = 1; m < counts.size(); ++m)
            if (counts[m] > 0) append(out, " %s %ld", name_of(v, m), counts[m]);
    } else {
        for (const std::string& name : split_string(materials, ',')) {
            const int m = index_of(v, name);
            // An unknown name is still printed, with 0, so the line has an entry for each name
            // asked for.
            append(out, " %s %ld", name.c_str(), m < 0 ? 0L : counts[size_t(m)]);
        }
    }
    long burning = 0;
    // Burning cells are counted over all materials but index 0, whatever the list names.
    if (v.cells.cells)
        for (size_t i = 0; i < kCells; ++i)
            if (material_at(v, i) != 0 && cell_burning(v.cells.cells[i])) ++burning;
    append(out, " burning %ld%c", burning, '\n');
    return out;
}

std::string find_material_line(const CellReportView& v, const std::string& material) {
    const MaterialCells c = cells_of(v, index_of(v, material));
    std::string out;
    // Returning here also keeps the means below from dividing by zero.
    if (c.count == 0) return out;
    append(out, "%s: %d cells, centre (%.0f, %.0f), x %d..%d y %d..%d%c", material.c_str(), int(c.count),
           c.sum_x / c.count, c.sum_y / c.count, c.x0, c.x1, c.y0, c.y1, '\n');
    return out;
}

std::string material_scan_lines(const CellReportView& v, const std::string& material) {
    const MaterialCells c = cells_of(v, index_of(v, material));
    std::string out;
    append(out, "scan view (%d, %d): %ld cells of %s%s", v.cells.view_x, v.cells.view_y, c.count, material.c_str(),
           "\n");
    if (c.count > 0) append(out, "  centroid world (%.0f, %.0f)%c", c.sum_x / c.count, c.sum_y / c.count, '\n');
    return out;
}

std::string stray_cell_lines(const CellReportView& v) {
    std::string out;
    const int water = index_of(v, "water");
    if (!v.cells.cells) return out;
    // The outermost rows and columns are left out so that each 3 x 3 block stays inside the grid.
    for (int y = 1; y < kGridH - 1; ++y) {
        for (int x = 1; x < kGridW - 1; ++x) {
            const uint32_t m = material_at(v, size_t(y) * kGridW + x);
            if (m == 0 || int(m) == water) continue;
            int neighbours = 0;
            // The centre is visited too but is known not to be water, so the count reaches 8 at
            // most and 6, 7 or 8 pass.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (int(material_at(v, size_t(y + dy) * kGridW + (x + dx))) == water) ++neighbours;
            if (neighbours > 5)
                append(out, "stray cell at (%d, %d): %s (%d water neighbours)%c", v.cells.cells_x + x,
                       v.cells.cells_y + y, name_of(v, m), neighbours, '\n');
        }
    }
    return out;
}

std::string region_text(const CellReportView& v, int x, int y, int w, int h) {
    std::vector<int> met;  // materials in order of first appearance
    std::vector<char> letters;
    std::string out;
    for (int row = 0; row < h; ++row) {
        std::string line;
        for (int col = 0; col < w; ++col) {
            const int m = window_material(v.cells, x + col, y + row);
            if (m < 0) {
                line += '?';
                continue;
            }
            const auto it = std::find(met.begin(), met.end(), m);
            if (it != met.end()) {
                line += letters[size_t(it - met.begin())];
                continue;
            }
            // Air gets '.' only when it is the first material met; later it takes a letter like
            // the others. The letter follows the number already met, so after '.' comes 'B', and
            // the 27th material repeats 'A'.
            const char letter = met.empty() && m == 0 ? '.' : char('A' + met.size() % 26);
            met.push_back(m);
            letters.push_back(letter);
            line += letter;
        }
        out += line;
        out += '\n';
    }
    // letters runs parallel to met, so one index serves both; '?' never enters them and has no
    // legend entry.
    for (size_t i = 0; i < met.size(); ++i) {
        out += letters[i];
        out += '=';
        out += name_of(v, uint32_t(met[i]));
        out += ' ';
    }
    out += '\n';
    return out;
}

}  // namespace kr
