#include "physics/terrain_contours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

using kr::phys::IPoint;
using Polyline = std::vector<IPoint>;

struct Box {
    int x0, y0, x1, y1;  // cells [x0, x1) x [y0, y1)
};

kr::phys::SolidTest boxes(std::vector<Box> bs) {
    return [bs](int x, int y) {
        return std::any_of(bs.begin(), bs.end(),
                           [&](const Box& b) { return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1; });
    };
}

struct Bounds {
    int x0, y0, x1, y1;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

Bounds bounds_of(const Polyline& p) {
    Bounds b{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const IPoint& q : p) b = {std::min(b.x0, q.x), std::min(b.y0, q.y), std::max(b.x1, q.x), std::max(b.y1, q.y)};
    return b;
}

// The unit edges of an axis-aligned polyline, keyed by their doubled midpoint.
std::set<std::pair<int, int>> unit_edges(const Polyline& p) {
    std::set<std::pair<int, int>> out;
    for (size_t i = 1; i < p.size(); ++i) {
        const IPoint a = p[i - 1], b = p[i];
        EXPECT_TRUE(a.x == b.x || a.y == b.y);
        const int dx = (b.x > a.x) - (b.x < a.x), dy = (b.y > a.y) - (b.y < a.y);
        for (IPoint c = a; !(c == b); c = {c.x + dx, c.y + dy}) out.insert({2 * c.x + dx, 2 * c.y + dy});
    }
    return out;
}

TEST(TerrainContours, EmptyAndFullySolidSurroundings) {
    const auto none = boxes({});
    for (const kr::phys::TerrainContours& t :
         {kr::phys::terrain_tile_contours(none, 1, 2, 1.5f), kr::phys::terrain_tile_polygons(none, 1, 2)}) {
        EXPECT_TRUE(t.polylines.empty());
        EXPECT_TRUE(t.links.empty());
    }
    const auto all = [](int, int) { return true; };
    const kr::phys::TerrainContours t = kr::phys::terrain_tile_contours(all, -3, 5, 1.5f);
    EXPECT_TRUE(t.polylines.empty());
}

TEST(TerrainContours, FullTilePolygonWithSeamLinks) {
    const kr::phys::TerrainContours t = kr::phys::terrain_tile_polygons(boxes({{64, 128, 128, 192}}), 1, 2);
    ASSERT_EQ(t.polylines.size(), 1u);
    const Polyline& square = t.polylines[0];
    ASSERT_EQ(square.size(), 5u);
    EXPECT_EQ(square.front(), square.back());
    EXPECT_EQ(bounds_of(square), (Bounds{68, 132, 124, 188}));
    for (const IPoint& p : square) EXPECT_TRUE((p.x == 68 || p.x == 124) && (p.y == 132 || p.y == 188));
    std::vector<Polyline> links = t.links;
    std::sort(links.begin(), links.end(), [](const Polyline& a, const Polyline& b) { return a[0].x < b[0].x; });
    EXPECT_EQ(links, (std::vector<Polyline>{{{64, 132}, {68, 132}}, {{128, 132}, {124, 132}}}));
}

TEST(TerrainContours, PolygonFormDropsNarrowRegionsAndLinksOneBorderTwice) {
    // Eight cells wide vanish in the shrink.
    const kr::phys::TerrainContours narrow = kr::phys::terrain_tile_polygons(boxes({{74, 128, 82, 192}}), 1, 2);
    EXPECT_TRUE(narrow.polylines.empty());
    EXPECT_TRUE(narrow.links.empty());

    // A region on the left border only: both border points are the same corner.
    const kr::phys::TerrainContours left = kr::phys::terrain_tile_polygons(boxes({{0, 10, 20, 30}}), 0, 0);
    ASSERT_EQ(left.polylines.size(), 1u);
    EXPECT_EQ(bounds_of(left.polylines[0]), (Bounds{4, 14, 16, 26}));
    EXPECT_EQ(left.links, (std::vector<Polyline>{{{0, 14}, {4, 14}}, {{0, 14}, {4, 14}}}));

    // The tile's own cells decide; solid cells beyond the tile do not widen the polygon.
    const kr::phys::TerrainContours cut = kr::phys::terrain_tile_polygons(boxes({{-40, -40, 40, 40}}), 0, 0);
    ASSERT_EQ(cut.polylines.size(), 1u);
    EXPECT_EQ(bounds_of(cut.polylines[0]), (Bounds{4, 4, 36, 36}));
}

TEST(TerrainContours, PolylineEdgesBelongToOneTile) {
    struct Case {
        Box region;
        int owner_tx;  // tile that owns the vertical boundary on x = 128
    };
    // Solid left of x = 128: its right boundary lies on tile 2's left border line.
    // Solid right of x = 128: its left boundary lies on tile 1's right border line,
    // which belongs to tile 2 as well.
    for (const Case& c : {Case{{120, 140, 128, 150}, 2}, Case{{128, 140, 136, 150}, 2}}) {
        const auto solid = boxes({c.region});
        std::map<std::pair<int, int>, int> owner;
        for (int tx = 0; tx <= 3; ++tx) {
            const kr::phys::TerrainContours t = kr::phys::terrain_tile_contours(solid, tx, 2, 0.0f);
            EXPECT_TRUE(t.links.empty());
            for (const Polyline& p : t.polylines)
                for (const auto& e : unit_edges(p)) {
                    EXPECT_EQ(owner.count(e), 0u) << "edge in two tiles";
                    owner[e] = tx;
                    // the tile holds the edge's midpoint
                    EXPECT_GE(e.first, 128 * tx);
                    EXPECT_LT(e.first, 128 * tx + 128);
                }
        }
        EXPECT_EQ(owner.size(), 36u);  // the whole 8 x 10 boundary
        for (int y = 140; y < 150; ++y) EXPECT_EQ(owner.at({256, 2 * y + 1}), c.owner_tx);
    }
}

TEST(TerrainContours, PolylineChainsStopAtTheBorderAndLoopsClose) {
    // A region crossing the left border of tile (1, 0), and an island inside it.
    const auto solid = boxes({{50, 10, 70, 20}, {90, 30, 100, 40}});
    const kr::phys::TerrainContours t = kr::phys::terrain_tile_contours(solid, 1, 0, 1.5f);
    ASSERT_EQ(t.polylines.size(), 2u);
    const Polyline& chain = t.polylines[0];
    EXPECT_EQ(chain.front(), (IPoint{64, 20}));
    EXPECT_EQ(chain.back(), (IPoint{64, 10}));
    EXPECT_EQ(bounds_of(chain), (Bounds{64, 10, 70, 20}));
    const Polyline& loop = t.polylines[1];
    EXPECT_EQ(loop.front(), loop.back());
    EXPECT_EQ(bounds_of(loop), (Bounds{90, 30, 100, 40}));
}

}  // namespace
