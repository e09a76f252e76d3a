#pragma once
// Ramer-Douglas-Peucker simplification of corner polylines.
#include <vector>

#include "physics/points.h"

namespace kr::phys {

// A closed contour given without its closing repeat; the result starts and
// ends with the first point.
std::vector<IPoint> simplify_closed(const std::vector<IPoint>& pts, float tolerance);
// An open polyline; both ends are kept.
std::vector<IPoint> simplify_open(const std::vector<IPoint>& pts, float tolerance);

}  // namespace kr::phys
