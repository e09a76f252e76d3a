#pragma once
// The test switches' reports on the window cells of the last read-back:
// material counts, the cells and bounds of one material, cells among water,
// and a world rectangle drawn as text. Each returns its whole text, every line
// ending in a newline; world positions are the read-back origin's.
#include <span>
#include <string>

#include "gpu/cell_blocks.h"

namespace kr {

struct CellReportView {
    CellTestView cells;                  // cells null: nothing was read back yet
    std::span<const std::string> names;  // material name per index
};

// KR_MATCOUNT: "frame %d:", " %s %ld" per material of the comma list ("*": every
// index from 1 present, in index order), " burning %ld", a newline.
std::string material_count_line(const CellReportView& v, int tick, const std::string& materials);

// KR_FINDMAT: count, mean position and bounds of the material's cells; empty when it has none.
std::string find_material_line(const CellReportView& v, const std::string& material);

// KR_WATERSCAN: the view origin and the material's cell count, then its centroid when it has cells.
std::string material_scan_lines(const CellReportView& v, const std::string& material);

// KR_STRAYSCAN: the cells of the window's interior, neither air nor water, with more than
// five water cells in their 3 x 3 block.
std::string stray_cell_lines(const CellReportView& v);

// KR_REGION: one text row per world row of the rectangle, '?' where the read-back has no
// cell, a letter per material in order of first appearance, then the legend line.
std::string region_text(const CellReportView& v, int x, int y, int w, int h);

}  // namespace kr
