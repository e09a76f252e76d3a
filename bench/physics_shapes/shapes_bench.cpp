// Tracing and decomposing body masks, and the terrain contours of a window.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "physics/convex_decompose.h"
#include "physics/mask_trace.h"
#include "physics/physics_switches.h"
#include "physics/terrain_contours.h"

namespace {

// A 128 x 128 body: a disc with a wavy, ragged rim and a dozen round holes.
std::vector<unsigned char> body_mask() {
    const int n = 128;
    std::vector<unsigned char> m(size_t(n) * n);
    uint32_t s = 42;
    // A linear congruential generator that wraps at 32 bits. The shift drops the low bits, whose
    // periods are short with a power-of-two modulus. The fixed seed gives every benchmark the same
    // mask.
    auto rnd = [&] { return (s = s * 1664525u + 1013904223u) >> 8; };
    std::vector<int> hx, hy, hr;
    for (int i = 0; i < 12; ++i) {
        // Hole centres fall in 24 to 103 on both axes and radii in 2 to 7.
        hx.push_back(24 + int(rnd() % 80));
        hy.push_back(24 + int(rnd() % 80));
        hr.push_back(2 + int(rnd() % 6));
    }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Pixels run from 0 to 127, so 63.5 is the exact middle.
            const double a = std::atan2(y - 63.5, x - 63.5);
            // The sine moves the rim in and out by 3 px in seven waves, and the random 0 or 1
            // roughens it. The rim can reach the mask's border: pixel (64, 127) lies 63.5 from the
            // middle, the sine term takes off about 3, and even with 1 added it stays below 62.
            const double r = std::hypot(x - 63.5, y - 63.5) + 3.0 * std::sin(7.0 * a) + (rnd() % 2);
            bool solid = r < 62.0;
            // The search stops at the first hole that contains the pixel. A pixel exactly on a
            // hole's radius is cut out too.
            for (size_t i = 0; i < hx.size() && solid; ++i)
                solid = (x - hx[i]) * (x - hx[i]) + (y - hy[i]) * (y - hy[i]) > hr[i] * hr[i];
            m[size_t(y) * n + x] = solid;
        }
    return m;
}

// A 1024 x 576 window of cave-like terrain from smoothed value noise.
struct Terrain {
    static constexpr int kW = 1024, kH = 576;
    std::vector<unsigned char> cells = std::vector<unsigned char>(size_t(kW) * kH);
    Terrain() {
        // Hashes a lattice point to a repeatable value from 0 to 1, both included. Unsigned
        // arithmetic makes the overflow well defined.
        auto lattice = [](int x, int y) {
            uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
            h = (h ^ (h >> 13)) * 1274126177u;
            return double(h & 0xFFFF) / 65535.0;
        };
        // Blends the four surrounding lattice values bilinearly. With fx = 0.25 and fy = 0 the
        // result is 0.75 a + 0.25 b, and on a lattice point it is that point's own value.
        auto noise = [&](double x, double y) {
            const int ix = int(std::floor(x)), iy = int(std::floor(y));
            const double fx = x - ix, fy = y - iy;
            const double a = lattice(ix, iy), b = lattice(ix + 1, iy), c = lattice(ix, iy + 1),
                         d = lattice(ix + 1, iy + 1);
            return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
        };
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The 48 px layer gives the large caves and the 9 px layer the rough detail. The
                // weights add up to 1, so v stays within 0 to 1 and 0.5 is the middle of its
                // range.
                const double v = 0.65 * noise(x / 48.0, y / 48.0) + 0.35 * noise(x / 9.0, y / 9.0);
                cells[size_t(y) * kW + x] = v > 0.5;
            }
    }
    // Everything outside the window counts as empty. The bounds are tested before the index is
    // formed, so a tile may ask about cells beyond the edge.
    bool solid(int x, int y) const { return x >= 0 && y >= 0 && x < kW && y < kH && cells[size_t(y) * kW + x]; }
};

void BM_TraceMask128(benchmark::State& state) {
    const std::vector<unsigned char> m = body_mask();
    size_t contours = 0;
    for (auto _ : state) {
        // The flags start empty on each pass, so their allocation is part of the measured time.
        std::vector<bool> flags;
        auto cs = kr::phys::trace_mask(m.data(), 128, 128, 1.0f, &flags);
        contours = cs.size();
        benchmark::DoNotOptimize(cs);
    }
    state.counters["contours"] = double(contours);
}
BENCHMARK(BM_TraceMask128)->Unit(benchmark::kMicrosecond);

void decompose(benchmark::State& state, bool earclip) {
    const std::vector<unsigned char> m = body_mask();
    // The switch is shared by the whole process. Its old value is kept and put back after the
    // loop, otherwise later benchmarks would run with the setting chosen here.
    const bool saved = std::exchange(kr::physics_switches().earclip, earclip);
    size_t polys = 0;
    for (auto _ : state) {
        auto ps = kr::phys::decompose_mask(m.data(), 128, 128, 1.0f, 6);
        polys = ps.size();
        benchmark::DoNotOptimize(ps);
    }
    kr::physics_switches().earclip = saved;
    state.counters["polygons"] = double(polys);
}
void BM_DecomposeMask128Tess(benchmark::State& state) { decompose(state, false); }
void BM_DecomposeMask128Earclip(benchmark::State& state) { decompose(state, true); }
BENCHMARK(BM_DecomposeMask128Tess)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecomposeMask128Earclip)->Unit(benchmark::kMicrosecond);

void window_contours(benchmark::State& state, bool polygons) {
    // Built once on first use and shared by both variants. Being static, it can be used by the
    // lambda below without a capture.
    static const Terrain terrain;
    const kr::phys::SolidTest solid = [](int x, int y) { return terrain.solid(x, y); };
    size_t lines = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports one window and not the sum over all passes.
        lines = 0;
        // 576 / 64 gives 9 rows and 1024 / 64 gives 16 columns, so a pass covers 144 tiles.
        for (int ty = 0; ty < Terrain::kH / 64; ++ty)
            for (int tx = 0; tx < Terrain::kW / 64; ++tx) {
                const kr::phys::TerrainContours t = polygons ? kr::phys::terrain_tile_polygons(solid, tx, ty)
                                                             : kr::phys::terrain_tile_contours(solid, tx, ty, 1.5f);
                lines += t.polylines.size();
                benchmark::DoNotOptimize(t);
            }
    }
    state.counters["polylines"] = double(lines);
}
void BM_TerrainWindowPolylines(benchmark::State& state) { window_contours(state, false); }
void BM_TerrainWindowPolygons(benchmark::State& state) { window_contours(state, true); }
BENCHMARK(BM_TerrainWindowPolylines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainWindowPolygons)->Unit(benchmark::kMillisecond);

}  // namespace
