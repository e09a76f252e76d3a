#pragma once
// The steps of decompose_mask, declared here for its own files and tests.
#include <array>
#include <vector>

#include "physics/convex_decompose.h"

namespace kr::phys {

// Twice the signed area of a ring (not closed explicitly).
double signed_area2(const std::vector<DPoint>& ring);
// Keeps the corners whose cross product with their two neighbours in the
// original ring exceeds `eps` in size.
std::vector<DPoint> drop_collinear(const std::vector<DPoint>& ring, double eps);

// Removes corners closer than `tolerance` to their neighbours or to the line
// through them. Closed contour in, closed contour (or nothing) out.
std::vector<IPoint> reduce_contour(const std::vector<IPoint>& closed, double tolerance);
bool within_tolerance(IPoint p, IPoint c, IPoint n, double tolerance);

std::vector<ConvexPolygon> tess_decompose(const std::vector<std::vector<IPoint>>& contours,
                                          const std::vector<bool>& hole_flags, unsigned max_corners);

std::vector<ConvexPolygon> earclip_decompose(const std::vector<std::vector<IPoint>>& contours,
                                             const std::vector<bool>& hole_flags, unsigned max_corners);
std::vector<DPoint> bridge_holes(std::vector<DPoint> ring, std::vector<std::vector<DPoint>> holes);
std::vector<std::array<int, 3>> ear_clip(const std::vector<DPoint>& ring);
std::vector<std::vector<int>> merge_convex(const std::vector<DPoint>& ring,
                                           const std::vector<std::array<int, 3>>& triangles, unsigned max_corners);
bool segments_cross(DPoint a1, DPoint a2, DPoint b1, DPoint b2);
bool point_in_polygon(DPoint p, const std::vector<DPoint>& ring);

std::vector<ConvexPolygon> rect_decompose(const unsigned char* mask, int w, int h);

}  // namespace kr::phys
