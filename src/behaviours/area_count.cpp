/*
 * Counts matching cells by walking the rectangle row by row, taking each cell from the read-back
 * window where that covers it and from the stored chunks elsewhere. A separate helper reads
 * integer settings from a template's electricity component.
 */
#include "behaviours/area_count.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "entities/entity_def.h"

namespace kr {

namespace {

constexpr int64_t kMaxCells = 4000000;
constexpr uint32_t kMaterialMask = 0xFFFF;

}  // namespace

int count_area_materials(const AreaCells& cells, int material, int material2, double x0, double y0, double x1,
                         double y1, int& mode) {
    // The bound also keeps the later casts of the coordinates to int within range.
    for (const double v : {x0, y0, x1, y1})
        if (!std::isfinite(v) || std::fabs(v) > 2147483647.0) return -1;
    const int64_t ax = int64_t(std::floor(x0)), ay = int64_t(std::floor(y0));
    const int64_t bx = int64_t(std::floor(x1)), by = int64_t(std::floor(y1));
    // Both ends are included, so 0 to 9 is 10 cells.
    if ((by - ay + 1) * (bx - ax + 1) > kMaxCells) return -1;
    const bool missing_matches = mode == 1;
    mode = 0;
    // Only inverted rows are caught here; inverted columns make the inner loop empty and end in
    // the -1 for no cell present.
    if (by < ay) return -1;
    int matches = 0, present = 0;
    for (int64_t y = ay; y <= by; ++y)
        for (int64_t x = ax; x <= bx; ++x) {
            const int64_t wx = x - cells.window_x, wy = y - cells.window_y;
            int32_t cell = kNoStoredCell;
            bool have = false;
            if (cells.window && wx >= 0 && wx < kViewW && wy >= 0 && wy < kViewH) {
                cell = int32_t(cells.window[size_t(wy) * kViewW + size_t(wx)]);
                have = true;
            } else if (cells.chunks) {
                cell = chunk_cell_at(*cells.chunks, int(x), int(y));
                have = cell != kNoStoredCell;
            }
            if (!have) {
                if (!missing_matches) return -1;
                ++mode;
                ++matches;
                continue;
            }
            ++mode;
            ++present;
            // The material is the low 16 bits of the cell, never negative after the mask, so a
            // material of -1 cannot match.
            const int m = int(uint32_t(cell) & kMaterialMask);
            if (m == material || m == material2) ++matches;
        }
    // In mode 1 missing cells count as matches, so without this test an area with no cells at all
    // would pass for a full one.
    return present == 0 ? -1 : matches;
}

int crack_template_int(const EntityDef* crack_template, const char* field, int default_value) {
    if (!crack_template) return default_value;
    for (const ComponentDef& c : crack_template->components)
        if (c.type == "ElectricityComponent")
            return std::atoi(component_def_value(c, field, std::to_string(default_value).c_str()).c_str());
    return default_value;
}

}  // namespace kr
