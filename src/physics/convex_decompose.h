#pragma once
// Convex decomposition of pixel masks for the rigid-body world, which collides
// convex polygons of a bounded corner count only.
#include <vector>

#include "physics/points.h"

namespace kr::phys {

// Corners in mask pixel coordinates, no closing repeat, positive shoelace sum
// (clockwise on screen).
using ConvexPolygon = std::vector<DPoint>;

// Traces the w x h mask (non-zero = solid) at `tolerance` pixels and cuts it
// into convex polygons of 3 to `max_corners` corners with libtess2, falling back
// to covering rectangles when that yields nothing (tolerance above 0 only).
// The environment switch KR_EARCLIP selects ear clipping with hole bridging
// instead. Throws std::invalid_argument when max_corners is below 3.
std::vector<ConvexPolygon> decompose_mask(const unsigned char* mask, int w, int h, float tolerance,
                                          unsigned max_corners);

}  // namespace kr::phys
