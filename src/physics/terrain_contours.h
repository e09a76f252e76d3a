#pragma once
// Boundaries of the solid terrain of one 64 x 64 world tile, as integer
// polylines in world cell-corner coordinates, for the static edge colliders.
#include <vector>

#include "physics/edge_trace.h"
#include "physics/points.h"

namespace kr::phys {

struct TerrainContours {
    std::vector<std::vector<IPoint>> polylines;
    std::vector<std::vector<IPoint>> links;  // two points each; empty in the polyline form
};

// The exact boundary edges that belong to tile (tx, ty), joined and simplified
// to `tolerance`: chains cut by the tile border first (ends kept), then closed
// loops (first point repeated). Neighbouring tiles' polylines meet at the border.
TerrainContours terrain_tile_contours(const SolidTest& solid, int tx, int ty, float tolerance);

// The tile's solid regions as closed polygons shrunk 4 cells into the solid,
// plus seam links from the tile's vertical border lines to the shrunk polygons.
TerrainContours terrain_tile_polygons(const SolidTest& solid, int tx, int ty);

}  // namespace kr::phys
