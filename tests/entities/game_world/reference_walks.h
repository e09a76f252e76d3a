/*
 * Works out ray hits and surface normals by brute force over a cell read-back, as expected values
 * for tests. Both walks ask one shared test whether the cell under a sample blocks. The ray
 * returns the first blocked sample; the normal sends rays out in a circle and adds up the
 * directions that stay in the same state as the start. Nothing is kept between calls, and the
 * answers hold only for a host that uses the fixture's material briefs.
 */
#pragma once
// The probes' walks as written out step by step, over every sample: what the
// window-clipped walks of the engine must answer, for moderate lengths.
#include <cmath>
#include <numbers>
#include <vector>

#include "entities/cell_readback.h"
#include "game_world_host.h"

namespace kr::test {

inline bool reference_blocks(const CellReadback& cells, double x, double y) {
    const std::vector<LuaHost::MaterialBrief> kinds = fixture_briefs();
    // Floor, not a cast, so that -0.5 belongs to cell -1 and not to cell 0.
    const int m = readback_material(cells, int64_t(std::floor(x)), int64_t(std::floor(y)));
    if (m <= 0) return false;
    // A material number past the end of the table blocks, as an unknown kind must; this test also
    // guards the index below.
    if (size_t(m) >= kinds.size()) return true;
    return kinds[size_t(m)].kind != 2 && kinds[size_t(m)].kind != 3;
}

struct ReferenceHit {
    bool hit = false;
    double x = 0, y = 0;
};

inline ReferenceHit reference_ray(const CellReadback& cells, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    int n = int(std::ceil(std::hypot(dx, dy)));
    // A ray of length 0 still gets one step, which avoids dividing by zero and samples its point
    // twice.
    if (n < 1) n = 1;
    for (int i = 0; i <= n; ++i) {
        const double px = x0 + dx * i / n, py = y0 + dy * i / n;
        if (reference_blocks(cells, px, py)) return {true, px, py};
    }
    return {false, x1, y1};
}

struct ReferenceNormal {
    bool found = false;
    double nx = 0, ny = 0, spread = 0;
};

inline ReferenceNormal reference_normal(const CellReadback& cells, double x, double y, double length, int count) {
    const bool inside = reference_blocks(cells, x, y);
    if (count <= 0) return {};
    const int steps = std::max(1, int(std::ceil(length)));
    double sx = 0, sy = 0;
    int hits = 0;
    for (int j = 0; j < count; ++j) {
        const double angle = j * 2 * std::numbers::pi / std::max(1, count);
        const double rx = -std::sin(angle) * length, ry = std::cos(angle) * length;
        bool stopped = false;
        // A ray stops where blocking differs from the start, so from inside rock it looks for open
        // space. k starts at 1 because the start cannot differ from itself.
        for (int k = 1; k <= steps && !stopped; ++k)
            stopped = reference_blocks(cells, x + k * rx / steps, y + k * ry / steps) != inside;
        if (stopped) continue;
        ++hits;
        sx += inside ? -rx : rx;
        sy += inside ? -ry : ry;
    }
    if (hits == 0) return {};
    const double len = std::hypot(sx, sy);
    // Length 4 and count 4 in the open, with just the ray towards +y stopped: the other three add
    // up to (0, -4), giving the normal (0, -1) and a spread of 4 / 3. A start inside makes the
    // spread negative. Directions that cancel out exactly give a zero normal, still marked as
    // found.
    return {true, len > 0 ? sx / len : 0, len > 0 ? sy / len : 0, (inside ? -1 : 1) * len / hits};
}

}  // namespace kr::test
