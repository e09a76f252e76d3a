// Terrain colliders of the window: terrain classes of the cells, chunks marked
// for rebuilding where classes changed, chunk builds once a chunk has been in
// view for a while or a body comes near its changes, eviction far outside the
// window, and waking the bodies beside rebuilt chunks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "physics/phys_system.h"

namespace kr::phys {

using namespace kerva::cpu;

namespace {

// Keeps three layers of terrain colliders in step with the cells in view. Each call sorts the
// cells into classes, compares them with the previous call's classes and notes the built chunks
// that changed. A new chunk is built after a delay, while a changed one waits until a body is
// near. The bookkeeping in terrain_ carries over between calls, and the built set it maintains is
// what is_chunk_built reports.
constexpr int kChunk = kTerrainChunkSize;
constexpr double kPixelsPerUnit = 10.0;
constexpr uint32_t kBuildDelay = 15;  // ticks a new chunk waits in view
constexpr uint32_t kSettledAge = 20;  // rest age that makes powder a collider
constexpr uint32_t kColliderFlag = 0x4000000;
constexpr int kEvictMargin = 3;  // chunks kept outside the window
constexpr int kDirtyReach = 8;   // a change marks the chunks this far around it

enum : uint8_t { kNoCollider = 0, kStaticSolid = 1, kSettledPowder = 2, kFlaggedPowder = 3 };
// The layers do not follow the order of the classes: A holds settled powder, B static solids and C
// flagged powder.
enum { kLayerA = 0, kLayerB = 1, kLayerC = 2 };

int chunk_floor(int v) { return terrain_chunk_of(v); }

struct BodyBox {
    double x0, y0, x1, y1;
};

}  // namespace

void PhysSystem::update_terrain(const uint32_t* cells, int x0, int y0, int w, int h, const uint32_t* terrain_age) {
    TerrainBook& t = terrain_;
    const size_t n = size_t(std::max(w, 0)) * size_t(std::max(h, 0));

    // 1. Classes.
    t.classes.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t word = cells ? cells[i] : 0u;
        const uint32_t m = word & 0xFFFFu;
        // A material beyond the end of class_map gets no collider.
        uint8_t cls = m < class_map.size() ? class_map[m] : uint8_t(kNoCollider);
        if (cls == kSettledPowder) {
            const MaterialPhys& mat = materials[m];
            const uint32_t age = terrain_age ? terrain_age[i] : 0u;
            // The upper 16 bits of an age word name the material the age belongs to, the low 8
            // bits hold the age. 0x00070015 means material 7 at age 21, which is settled, but only
            // while the cell still holds material 7. Without an age plane nothing counts as
            // settled.
            const bool settled = terrain_age && (age >> 16) == m && (age & 0xFFu) >= kSettledAge;
            // The order of the tests decides: the cell's flag makes a collider even of a material
            // marked never_collider, and of powder that has not settled.
            if (word & kColliderFlag)
                cls = kFlaggedPowder;
            else if (mat.never_collider)
                cls = kNoCollider;
            else if (mat.sticks_to_ceiling && settled)
                cls = kFlaggedPowder;
            else if (!settled)
                cls = kNoCollider;
        }
        t.classes[i] = cls;
    }

    // 2. Dirty chunks where the overlap of this and the last window changed class.
    if (t.last_classes.size() == t.classes.size() && t.last_w == w && t.last_h == h) {
        // Only cells visible in both windows can be compared. With a width of 100 and a move from
        // x0 = 0 to 10, these are columns 10 to 99.
        const int ox0 = std::max(x0, t.last_x0), ox1 = std::min(x0 + w, t.last_x0 + w);
        const int oy0 = std::max(y0, t.last_y0), oy1 = std::min(y0 + h, t.last_y0 + h);
        const auto mark = [&](int layer, int x, int y) {
            const uint64_t key = terrain_chunk_key(chunk_floor(x), chunk_floor(y));
            // Unbuilt chunks need no mark, as their first build reads the classes of that moment.
            if (t.built.count(key)) t.pending[size_t(layer)].insert(key);
        };
        for (int y = oy0; y < oy1 && ox0 < ox1; ++y) {
            // Both pointers address the same world cell, each through the origin of its own
            // window.
            const uint8_t* now = &t.classes[size_t(y - y0) * size_t(w) + size_t(ox0 - x0)];
            const uint8_t* before = &t.last_classes[size_t(y - t.last_y0) * size_t(w) + size_t(ox0 - t.last_x0)];
            const size_t len = size_t(ox1 - ox0);
            if (std::memcmp(now, before, len) == 0) continue;
            for (size_t i = 0; i < len; ++i) {
                if (now[i] == before[i]) continue;
                const int x = ox0 + int(i);
                // Any change of class marks layer A, but B and C are marked only if a cell joined
                // or left their class. A chunk pending in B or C is therefore pending in A as
                // well, which the build loop relies on.
                const bool b_changed = (now[i] == kStaticSolid) != (before[i] == kStaticSolid);
                const bool c_changed = (now[i] == kFlaggedPowder) != (before[i] == kFlaggedPowder);
                // The four outer points carry a change near a border to the neighbouring chunks:
                // for a cell at x = 3 two of them lie at x = -5, in chunk column -1.
                const int points[5][2] = {{x, y},
                                          {x - kDirtyReach, y - kDirtyReach},
                                          {x + kDirtyReach, y - kDirtyReach},
                                          {x - kDirtyReach, y + kDirtyReach},
                                          {x + kDirtyReach, y + kDirtyReach}};
                for (const auto& p : points) {
                    mark(kLayerA, p[0], p[1]);
                    if (b_changed) mark(kLayerB, p[0], p[1]);
                    if (c_changed) mark(kLayerC, p[0], p[1]);
                }
            }
        }
    }

    // 3. This step's classes become the last ones.
    std::swap(t.classes, t.last_classes);
    t.last_x0 = x0;
    t.last_y0 = y0;
    t.last_w = w;
    t.last_h = h;
    // After the swap the current classes are in last_classes, while t.classes holds the older
    // buffer, to be overwritten by the next call.
    const std::vector<uint8_t>& classes = t.last_classes;

    // 4. Boxes around the bodies, in pixels.
    std::vector<BodyBox> boxes;
    for (const BodySlot& s : slots) {
        if (s.body < 0) continue;
        const WorldBody& b = world_.bodies[size_t(s.body)];
        // Half the box is two ticks of travel, the shape's radius and 16 pixels. At 30 units per
        // second with radius 10 that is 10 + 10 + 16 = 36.
        const double half = 2.0 * length(b.linear_velocity) * kPixelsPerUnit / 60.0 + shape_radius(s, 8.0) + 16.0;
        const double cx = b.sweep.c.x * kPixelsPerUnit, cy = b.sweep.c.y * kPixelsPerUnit;
        boxes.push_back({cx - half, cy - half, cx + half, cy + half});
    }

    // 5. The chunks of the window.
    const auto class_test = [&classes, x0, y0, w, h](uint8_t cls) -> SolidTest {
        // Cells outside the window count as empty, so colliders end at its edge.
        return [&classes, x0, y0, w, h, cls](int x, int y) {
            return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h &&
                   classes[size_t(y - y0) * size_t(w) + size_t(x - x0)] == cls;
        };
    };
    const SolidTest in_layer[3] = {class_test(kSettledPowder), class_test(kStaticSolid), class_test(kFlaggedPowder)};
    const TerrainCoefficientLookup coefficients = [this, cells, x0, y0, w, h](int x, int y) {
        if (!cells || x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return TerrainCoefficients{};
        const uint32_t m = cells[size_t(y - y0) * size_t(w) + size_t(x - x0)] & 0xFFFFu;
        if (m >= materials.size()) return TerrainCoefficients{};
        return TerrainCoefficients{materials[m].friction, materials[m].restitution};
    };
    const int cx0 = chunk_floor(x0), cx1 = chunk_floor(x0 + w - 1);
    const int cy0 = chunk_floor(y0), cy1 = chunk_floor(y0 + h - 1);
    std::vector<std::pair<int, int>> rebuilt;
    for (int cy = cy0; cy <= cy1; ++cy) {
        for (int cx = cx0; cx <= cx1; ++cx) {
            const uint64_t key = terrain_chunk_key(cx, cy);
            // The chunk with a border of one cell, cut to the window, with exclusive upper ends.
            // When scrolling uncovers more of a chunk, this differs from the stored rectangle and
            // all its layers become pending.
            const ChunkRect rect{std::max(x0, kChunk * cx - 1), std::max(y0, kChunk * cy - 1),
                                 std::min(kChunk * cx + kChunk + 1, x0 + w),
                                 std::min(kChunk * cy + kChunk + 1, y0 + h)};
            bool layers[3] = {true, true, true};
            if (t.built.count(key)) {
                const auto stored = t.rects.find(key);
                if (stored == t.rects.end() || !(stored->second == rect))
                    for (auto& pending : t.pending) pending.insert(key);
                // Testing layer A is enough, since no chunk is pending in another layer alone.
                if (!t.pending[kLayerA].count(key)) continue;
                const double sx0 = kChunk * cx, sy0 = kChunk * cy, sx1 = sx0 + kChunk, sy1 = sy0 + kChunk;
                const bool near = std::any_of(boxes.begin(), boxes.end(), [&](const BodyBox& b) {
                    return b.x0 <= sx1 && b.x1 >= sx0 && b.y0 <= sy1 && b.y1 >= sy0;
                });
                // The chunk stays pending and keeps its old colliders until a body comes near,
                // which saves rebuilding terrain nobody touches.
                if (!near) continue;
                layers[kLayerB] = t.pending[kLayerB].count(key) != 0;
                layers[kLayerC] = t.pending[kLayerC].count(key) != 0;
            } else {
                // try_emplace leaves an existing entry alone, so the delay runs from the first
                // sighting: a chunk first seen at tick 40 is built at tick 55.
                const auto seen = t.first_seen.try_emplace(key, tick).first;
                if (tick - seen->second < kBuildDelay) continue;
            }
            for (int layer = 0; layer < 3; ++layer)
                if (layers[layer]) layers_[size_t(layer)].build_chunk(in_layer[layer], coefficients, cx, cy);
            t.built.insert(key);
            // No request is lost by clearing all three, because a layer left out of the rebuild
            // had none.
            for (auto& pending : t.pending) pending.erase(key);
            t.first_seen.erase(key);
            t.rects[key] = rect;
            rebuilt.emplace_back(cx, cy);
        }
    }

    // 6. Profile line.
    if (switches.phys_prof)
        std::printf("  chunks %d..%d x %d..%d, rebuilt %zu, built %zu, fixtures total %zu, contacts %zu%c", cx0, cx1,
                    cy0, cy1, rebuilt.size(), t.built.size(), world_.fixtures.size(), world_.contacts.size(), '\n');

    // 7. Eviction far outside the window.
    const int keep_x0 = chunk_floor(x0) - kEvictMargin, keep_x1 = chunk_floor(x0 + w) + kEvictMargin;
    // The kept range is wider than the window, so small movements back and forth do not destroy
    // and rebuild chunks at its edge.
    const int keep_y0 = chunk_floor(y0) - kEvictMargin, keep_y1 = chunk_floor(y0 + h) + kEvictMargin;
    for (auto it = t.built.begin(); it != t.built.end();) {
        const uint64_t key = *it;
        // The key packs the column in its upper and the row in its lower 32 bits. The casts
        // through int32_t restore the sign: a low half of 0xFFFFFFFF is row -1.
        const int cx = int(int32_t(key >> 32)), cy = int(int32_t(uint32_t(key)));
        if (cx >= keep_x0 && cx <= keep_x1 && cy >= keep_y0 && cy <= keep_y1) {
            ++it;
            continue;
        }
        for (TerrainLayer& layer : layers_) layer.remove_chunk(cx, cy);
        for (auto& pending : t.pending) pending.erase(key);
        // With its records gone, an evicted chunk that returns to view counts as new and waits out
        // the build delay again.
        t.rects.erase(key);
        it = t.built.erase(it);
    }

    // 8. First sightings outside the window's chunk range are forgotten.
    for (auto it = t.first_seen.begin(); it != t.first_seen.end();) {
        // Forgetting makes the delay count unbroken time in view: a chunk seen at tick 40 that
        // leaves and returns at tick 70 is built at 85, not at once.
        const int cx = int(int32_t(it->first >> 32)), cy = int(int32_t(uint32_t(it->first)));
        if (cx < cx0 || cx > cx1 || cy < cy0 || cy > cy1)
            it = t.first_seen.erase(it);
        else
            ++it;
    }

    // 9. Bodies beside rebuilt chunks wake.
    if (!rebuilt.empty()) {
        // A sleeping body would otherwise stay in place after the ground beside it had changed or
        // gone.
        for (const BodySlot& s : slots) {
            if (s.body < 0) continue;
            const Vec2 c = world_.bodies[size_t(s.body)].sweep.c;
            // In world units: a radius of 8 pixels gives 0.8 + 0.3 = 1.1 units around each rebuilt
            // chunk.
            const double m = shape_radius(s, 8.0) / kPixelsPerUnit + 0.3;
            const bool near = std::any_of(rebuilt.begin(), rebuilt.end(), [&](const std::pair<int, int>& k) {
                const double lx = kChunk * k.first / kPixelsPerUnit, ly = kChunk * k.second / kPixelsPerUnit;
                const double span = kChunk / kPixelsPerUnit;
                return c.x >= lx - m && c.x <= lx + span + m && c.y >= ly - m && c.y <= ly + span + m;
            });
            if (near) world_.set_awake(s.body, true);
        }
    }

    // 10.
    t.built_count = uint32_t(t.built.size());
}

}  // namespace kr::phys
