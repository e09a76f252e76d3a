/*
 * Cuts traced outlines, holes included, into convex polygons by way of the libtess2 tessellator.
 * The rings are first given the winding its positive rule needs, then added as contours and
 * tessellated together. Each element that comes back is looked up in the vertex array, cleaned of
 * collinear corners and turned to one orientation before it is returned. The result is empty when
 * the tessellator cannot be made or fails.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "physics/convex_decompose_steps.h"
#include "physics/mask_trace.h"
#include "physics/tess2_api.h"

namespace kr::phys {

namespace {

constexpr double kMinCross = 1e-9;

struct TessDeleter {
    void operator()(TESStesselator* t) const { tessDeleteTess(t); }
};

}  // namespace

std::vector<ConvexPolygon> tess_decompose(const std::vector<std::vector<IPoint>>& contours,
                                          const std::vector<bool>& hole_flags, unsigned max_corners) {
    std::vector<ConvexPolygon> out;
    std::unique_ptr<TESStesselator, TessDeleter> tess(tessNewTess(nullptr));
    if (!tess) return out;

    // Outer rings come from the tracer with a negative sum; the positive
    // winding rule wants them the other way round.
    double outer_sum = 0.0;
    for (size_t i = 0; i < contours.size(); ++i)
        if (!(i < hole_flags.size() && hole_flags[i])) outer_sum += shoelace_sum(contours[i]);
    // One decision turns all rings or none, so a hole that runs against its outer ring still does
    // so afterwards: 1 - 1 = 0 is not positive, and the hole stays empty.
    const bool reverse = outer_sum < 0.0;

    std::vector<float> verts;
    for (const std::vector<IPoint>& c : contours) {
        // Three corners plus the closing repeat are the least that encloses an area.
        if (c.size() < 4) continue;
        const size_t n = c.size() - 1;  // without the closing repeat
        verts.clear();
        for (size_t k = 0; k < n; ++k) {
            // A square has 5 points, so n is 4 and the reversed order reads 3, 2, 1, 0.
            const IPoint& p = c[reverse ? n - 1 - k : k];
            verts.push_back(float(p.x));
            verts.push_back(float(p.y));
        }
        tessAddContour(tess.get(), 2, verts.data(), int(2 * sizeof(float)), int(n));
    }
    const int poly_size = int(max_corners);
    if (!tessTesselate(tess.get(), TESS_WINDING_POSITIVE, TESS_POLYGONS, poly_size, 2, nullptr)) return out;

    const TESSreal* tv = tessGetVertices(tess.get());
    const int nv = tessGetVertexCount(tess.get());
    const TESSindex* elems = tessGetElements(tess.get());
    const int ne = tessGetElementCount(tess.get());
    ConvexPolygon ring;
    for (int e = 0; e < ne; ++e) {
        // Elements lie poly_size indices apart, shorter ones filled up with TESS_UNDEF: with 6
        // corners, element 2 starts at index 12.
        const TESSindex* poly = elems + size_t(e) * size_t(poly_size);
        ring.clear();
        for (int k = 0; k < poly_size && poly[k] != TESS_UNDEF; ++k) {
            if (poly[k] < 0 || poly[k] >= nv) break;
            ring.push_back({double(tv[2 * poly[k]]), double(tv[2 * poly[k] + 1])});
        }
        if (ring.size() < 3) continue;
        ConvexPolygon kept = drop_collinear(ring, kMinCross);
        if (kept.size() < 3) continue;
        const double sum = signed_area2(kept);
        // sum keeps its value from before the turn, hence the abs in the next test.
        if (sum < 0.0) std::reverse(kept.begin(), kept.end());
        if (std::abs(sum) > kMinCross) out.push_back(std::move(kept));
    }
    return out;
}

}  // namespace kr::phys
