#pragma once
// Closed boundary polygons of a pixel mask, simplified, with a hole flag each.
#include <vector>

#include "physics/points.h"

namespace kr::phys {

// Shoelace sum (twice the signed area) of an explicitly closed corner list.
// Negative for outer boundaries, positive for holes (y downward).
double shoelace_sum(const std::vector<IPoint>& closed);

// Traces a w x h row-major mask (non-zero = solid; outside counts as empty).
// Every contour is closed explicitly (last point = first) and simplified to
// `tolerance` pixels. When `hole_flags` is given, one flag per contour is
// appended to it (true = hole boundary); existing flags are kept.
std::vector<std::vector<IPoint>> trace_mask(const unsigned char* mask, int w, int h, float tolerance,
                                            std::vector<bool>* hole_flags);

}  // namespace kr::phys
