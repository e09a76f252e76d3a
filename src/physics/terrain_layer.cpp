/*
 * Keeps one static body per built chunk and covers it with a thin convex quad for each usable
 * contour edge. A build picks the contour form by layer kind, clears or creates the chunk's body,
 * then turns each pair of neighbouring points into a quad and a fixture with the coefficients of
 * the cell beside it. The map from chunk key to body index is the state that builds, lookups and
 * removal share.
 */
#include "physics/terrain_layer.h"

#include <cmath>
#include <vector>

#include "physics/cpu/world.h"
#include "physics/terrain_contours.h"

namespace kr::phys {

using kerva::cpu::Vec2;

namespace {

constexpr float kPolylineTolerance = 1.5f;
constexpr double kSkinRadius = double(0.01f);
constexpr double kUnitsPerCell = 0.1;  // one world unit is 10 cells

// Shoelace sum over the corners: the size is twice the area and the sign gives the winding.
double quad_area_twice(const Vec2 q[4]) {
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) sum += kerva::cpu::cross(q[i], q[(i + 1) % 4]);
    return sum;
}

}  // namespace

// Both coordinates go through uint32_t first; a negative cy widened directly would sign-extend and
// overwrite the cx half.
uint64_t terrain_chunk_key(int cx, int cy) { return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cy); }

// Plain division would put -1 in chunk 0. Here -1 and -64 give -1, and -65 gives -2. Adding 1
// before negating also keeps the smallest int from overflowing.
int terrain_chunk_of(int v) { return v >= 0 ? v / kTerrainChunkSize : -((-(v + 1)) / kTerrainChunkSize) - 1; }

bool terrain_edge_quad(uint16_t kind, Vec2 p0, Vec2 p1, bool link, Vec2 quad[4]) {
    const Vec2 d = p1 - p0;
    const double len_sq = kerva::cpu::length_sq(d);
    if (len_sq <= 0.0) return false;
    // The chunk's last 0.4 units (below the neighbour's overlap) and short
    // edges get a thin quad so that they never push bodies apart at seams.
    const bool bottom = (p0.y >= 6.0 && p1.y >= 6.0) || len_sq < 0.25;
    double h;
    // Bottom and short powder edges (under 0.5 units, or 5 cells) take this branch too, so they
    // get a quad whatever their direction. Links are 0.05 thick in either branch.
    if (kind != kTerrainPowderKind || bottom) {
        h = link ? 0.05 : (bottom ? 0.01 : 0.1);
    } else if (link) {
        h = 0.05;
    } else {
        // On the powder layer only edges running towards +x hold bodies up.
        const double a = std::atan2(-d.x, d.y);
        // Passes only edges with positive d.x: (1, 0) gives about -1.57 and is kept, (-1, 0) gives
        // +1.57 and is dropped. Vertical edges give 0 or -pi and fall outside both limits.
        if (!(a >= -3.1415 && a < 0.0)) return false;
        h = 0.1;
    }
    const double len = std::sqrt(len_sq);
    const Vec2 n{d.y / len, -d.x / len};
    quad[0] = p0;
    quad[1] = p1;
    quad[2] = p1 + h * n;
    quad[3] = p0 + h * n;
    const double area2 = quad_area_twice(quad);
    // Swapping the outer and inner pairs reverses the corner order without changing the outline.
    // For (0, 0) to (1, 0) with h = 0.1 the sum is -0.2, so the quad is turned to positive
    // winding.
    if (area2 < 0.0) {
        std::swap(quad[0], quad[3]);
        std::swap(quad[1], quad[2]);
    }
    return std::fabs(area2) > 1e-9;
}

// Keeps a plain pointer to the world, which must therefore outlive the layer's use of it.
TerrainLayer::TerrainLayer(kerva::cpu::WorldToi& world, uint16_t kind) : world_(&world), kind_(kind) {}

int TerrainLayer::chunk_body(int cx, int cy) const {
    const auto it = bodies_.find(terrain_chunk_key(cx, cy));
    return it == bodies_.end() ? -1 : it->second;
}

int TerrainLayer::build_chunk(const SolidTest& in_layer, const TerrainCoefficientLookup& coefficients, int cx, int cy) {
    // The contour code takes tile indices with its own tile size of 64, which must stay equal to
    // kTerrainChunkSize or the points no longer match the chunk corner used below.
    const TerrainContours contours = kind_ == kTerrainPowderKind
                                         ? terrain_tile_polygons(in_layer, cx, cy)
                                         : terrain_tile_contours(in_layer, cx, cy, kPolylineTolerance);
    const kerva::cpu::ContactListeners no_listeners;
    const uint64_t key = terrain_chunk_key(cx, cy);
    int body;
    if (const auto it = bodies_.find(key); it != bodies_.end()) {
        body = it->second;
        // Iterates over a copy, so that the loop does not depend on what destroy_fixture does to
        // the body's own list.
        const std::vector<int32_t> fixtures = world_->bodies[size_t(body)].fixture_list;
        for (const int f : fixtures) world_->destroy_fixture(f, no_listeners);
    } else {
        kerva::cpu::BodyDef def;
        def.type = kerva::cpu::BodyType::static_body;
        def.position = {cx * kTerrainChunkSize * kUnitsPerCell, cy * kTerrainChunkSize * kUnitsPerCell};
        body = world_->create_body(def);
        // Nothing is stored on failure, so a later build of this chunk tries again.
        if (body < 0) return 0;
        bodies_.emplace(key, body);
    }

    const int corner_x = cx * kTerrainChunkSize;
    const int corner_y = cy * kTerrainChunkSize;
    int made = 0;
    auto add_edges = [&](const std::vector<std::vector<IPoint>>& lists, bool link) {
        for (const std::vector<IPoint>& pts : lists) {
            for (size_t i = 1; i < pts.size(); ++i) {
                const IPoint a = pts[i - 1];
                const IPoint b = pts[i];
                // Vertices are relative to the body, which sits at the chunk corner; a chunk spans
                // 6.4 units.
                const Vec2 p0{(a.x - corner_x) * kUnitsPerCell, (a.y - corner_y) * kUnitsPerCell};
                const Vec2 p1{(b.x - corner_x) * kUnitsPerCell, (b.y - corner_y) * kUnitsPerCell};
                Vec2 quad[4];
                if (!terrain_edge_quad(kind_, p0, p1, link, quad)) continue;
                // The cell half a pixel beside the edge's midpoint, on the quad's side.
                const double dx = double(b.x) - a.x;
                const double dy = double(b.y) - a.y;
                const double len = std::hypot(dx, dy);
                // Uses the same normal direction as terrain_edge_quad. Edge (0, 10) to (8, 10) has
                // midpoint (4, 10) and samples cell (4, 9). The length cannot be 0 here, because
                // such edges were skipped above.
                const int lx = int(std::floor((a.x + b.x) / 2.0 + dy / (2.0 * len)));
                const int ly = int(std::floor((a.y + b.y) / 2.0 - dx / (2.0 * len)));
                // An empty lookup is allowed and leaves the default friction and restitution.
                const TerrainCoefficients c = coefficients ? coefficients(lx, ly) : TerrainCoefficients{};

                kerva::cpu::WorldFixture def;
                kerva::cpu::FixturePiece piece;
                piece.vertices.assign(quad, quad + 4);
                piece.radius = kSkinRadius;
                def.pieces.push_back(std::move(piece));
                def.friction = c.friction;
                def.restitution = c.restitution;
                def.density = 0.0;
                def.category_bits = kind_;
                // The powder mask leaves out category bit 0x0020; other kinds accept all 16 bits.
                def.mask_bits = kind_ == kTerrainPowderKind ? 0xFFDF : 0xFFFF;
                def.group = 0;
                def.sensor = 0;
                if (world_->create_fixture(body, std::move(def), no_listeners) >= 0) ++made;
            }
        }
    };
    add_edges(contours.polylines, false);
    // Exact-boundary layers have no links, so this adds nothing for them.
    add_edges(contours.links, true);
    return made;
}

void TerrainLayer::remove_chunk(int cx, int cy) {
    const auto it = bodies_.find(terrain_chunk_key(cx, cy));
    if (it == bodies_.end()) return;
    world_->destroy_body(it->second, kerva::cpu::ContactListeners{});
    // The entry must go with the body; otherwise a later build would reuse the index of a
    // destroyed body.
    bodies_.erase(it);
}

}  // namespace kr::phys
