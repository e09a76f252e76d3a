/*
 * Traces a mask into contours and passes them with their flags to one of two decomposers. Only the
 * libtess2 path with a tolerance above 0 reduces the contours further and can fall back to
 * rectangles.
 */
#include "physics/convex_decompose.h"

#include <stdexcept>

#include "physics/convex_decompose_steps.h"
#include "physics/mask_trace.h"
#include "physics/physics_switches.h"

namespace kr::phys {

namespace {

// Slightly above sqrt(2): removes staircase corners of the traced outline.
constexpr double kReduceTolerance = 1.415;

}  // namespace

std::vector<ConvexPolygon> decompose_mask(const unsigned char* mask, int w, int h, float tolerance,
                                          unsigned max_corners) {
    if (max_corners < 3) throw std::invalid_argument("corner limit below 3");
    std::vector<bool> flags;
    const std::vector<std::vector<IPoint>> contours = trace_mask(mask, w, h, tolerance, &flags);
    if (physics_switches().earclip) return earclip_decompose(contours, flags, max_corners);
    if (!(tolerance > 0.0f)) return tess_decompose(contours, flags, max_corners);

    std::vector<std::vector<IPoint>> kept;
    std::vector<bool> kept_flags;
    for (size_t i = 0; i < contours.size(); ++i) {
        // A pass stops at the first settled corner it meets, so a second one can still drop
        // corners whose neighbours changed.
        std::vector<IPoint> reduced = reduce_contour(reduce_contour(contours[i], kReduceTolerance), kReduceTolerance);
        // Four points are a triangle with its closing repeat, the smallest usable contour.
        if (reduced.size() < 4) continue;
        kept.push_back(std::move(reduced));
        // Flags are copied along with the contours, so the indices still match after one is
        // dropped.
        kept_flags.push_back(i < flags.size() && flags[i]);
    }
    std::vector<ConvexPolygon> polys = tess_decompose(kept, kept_flags, max_corners);
    if (polys.empty()) return rect_decompose(mask, w, h);
    return polys;
}

}  // namespace kr::phys
