/*
 * Traces a mask into corner loops, simplifies them and tells holes from outer boundaries by the
 * sign of their area.
 */
#include "physics/mask_trace.h"

#include <cstddef>

#include "physics/contour_simplify.h"
#include "physics/edge_trace.h"

namespace kr::phys {

double shoelace_sum(const std::vector<IPoint>& closed) {
    double sum = 0.0;
    // Around one pixel, (0, 0), (0, 1), (1, 1), (1, 0), (0, 0) sums to -2.
    for (size_t i = 1; i < closed.size(); ++i)
        sum += double(closed[i - 1].x) * closed[i].y - double(closed[i - 1].y) * closed[i].x;
    return sum;
}

std::vector<std::vector<IPoint>> trace_mask(const unsigned char* mask, int w, int h, float tolerance,
                                            std::vector<bool>* hole_flags) {
    std::vector<std::vector<IPoint>> out;
    if (mask == nullptr || w <= 0 || h <= 0) return out;
    const EdgeChains chains = trace_edges(mask, w, h);
    out.reserve(chains.closed_loops.size());
    for (const std::vector<IPoint>& loop : chains.closed_loops) {
        std::vector<IPoint> contour = simplify_closed(loop, tolerance);
        // Flags are pushed in contour order; a contour of zero area counts as outer.
        if (hole_flags) hole_flags->push_back(shoelace_sum(contour) > 0.0);
        out.push_back(std::move(contour));
    }
    return out;
}

}  // namespace kr::phys
