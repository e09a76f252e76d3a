/*
 * Traces the cells of one tile into integer polylines in one of two forms. The contour form
 * simplifies the tile's own boundary edges to the caller's tolerance. The polygon form copies the
 * tile into a mask, traces and shrinks its regions, then ties each shrunk ring back to the tile's
 * vertical borders with short links, because shrinking pulls the ring away from them.
 */
#include "physics/terrain_contours.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <polyclipping/clipper.hpp>

#include "physics/contour_simplify.h"
#include "physics/mask_trace.h"

namespace kr::phys {

namespace {

constexpr int kTile = 64;
constexpr float kPolygonTolerance = 1.5f;
constexpr double kShrink = -4.0;   // cells, into the solid
constexpr int64_t kLinkReach = 5;  // cells between a border point and a corner, per axis

}  // namespace

TerrainContours terrain_tile_contours(const SolidTest& solid, int tx, int ty, float tolerance) {
    TerrainContours out;
    const EdgeChains chains = trace_tile_edges(solid, kTile * tx, kTile * ty);
    for (const std::vector<IPoint>& chain : chains.open_chains)
        out.polylines.push_back(simplify_open(chain, tolerance));
    for (const std::vector<IPoint>& loop : chains.closed_loops)
        out.polylines.push_back(simplify_closed(loop, tolerance));
    return out;
}

TerrainContours terrain_tile_polygons(const SolidTest& solid, int tx, int ty) {
    TerrainContours out;
    const int64_t ox = int64_t(kTile) * tx, oy = int64_t(kTile) * ty;
    std::vector<unsigned char> mask(size_t(kTile) * kTile);
    // Only the tile's own cells are read, so a region that runs on into the next tile ends at the
    // border here. The mask is tile-local; ox and oy are added back to the traced points.
    for (int j = 0; j < kTile; ++j)
        for (int i = 0; i < kTile; ++i) mask[size_t(j) * kTile + i] = solid(int(ox + i), int(oy + j)) ? 1 : 0;

    for (const std::vector<IPoint>& contour : trace_mask(mask.data(), kTile, kTile, kPolygonTolerance, nullptr)) {
        // The last point repeats the first, so a triangle already takes four entries.
        if (contour.size() < 4) continue;
        ClipperLib::Path path;
        std::optional<ClipperLib::IntPoint> border[2];  // B0: least x then y; B1: greatest x then least y
        for (size_t k = 0; k + 1 < contour.size(); ++k) {
            const ClipperLib::IntPoint p(ox + contour[k].x, oy + contour[k].y);
            path.push_back(p);
            // Keeps points on the tile's left and right border lines; the remainder is 0 for
            // negative multiples of 64 as well.
            if (p.X % kTile != 0) continue;
            if (!border[0] || p.X < border[0]->X || (p.X == border[0]->X && p.Y < border[0]->Y)) border[0] = p;
            if (!border[1] || p.X > border[1]->X || (p.X == border[1]->X && p.Y < border[1]->Y)) border[1] = p;
        }

        // Square joins on a closed ring; the offsetter drops repeated points
        // and orients the single ring as an outer one, so pockets shrink too.
        ClipperLib::ClipperOffset offset;
        offset.AddPath(path, ClipperLib::jtSquare, ClipperLib::etClosedPolygon);
        ClipperLib::Paths shrunk;
        offset.Execute(shrunk, kShrink);
        // A region less than 8 cells thick throughout vanishes when both sides move in by 4, and
        // then gets neither polygon nor links.
        if (shrunk.empty() || shrunk.front().empty()) continue;

        bool linked[2] = {false, false};
        std::vector<IPoint> poly;
        for (const ClipperLib::IntPoint& q : shrunk.front()) {
            const IPoint corner{int32_t(q.X), int32_t(q.Y)};
            for (int b = 0; b < 2; ++b) {
                if (!border[b] || linked[b]) continue;
                const ClipperLib::IntPoint& bp = *border[b];
                if (std::llabs(bp.X - corner.x) > kLinkReach || std::llabs(bp.Y - corner.y) > kLinkReach) continue;
                // The border end takes the larger y of the two. Border point (64, 10) and corner
                // (60, 14) are 4 cells apart on both axes, within reach, and give the level link
                // (64, 14) to (60, 14).
                out.links.push_back({IPoint{int32_t(bp.X), int32_t(std::max<int64_t>(bp.Y, corner.y))}, corner});
                linked[b] = true;
            }
            poly.push_back(corner);
        }
        poly.push_back(poly.front());
        out.polylines.push_back(std::move(poly));
    }
    return out;
}

}  // namespace kr::phys
