/*
 * Reduces the noise functions and a carved cave grid to one 64-bit number each, so that two
 * processes can compare results bit for bit. Each value is chained into the running hash, which
 * makes the order of calls part of the result.
 */
#include "world/world_hashes.h"

#include <cstdio>
#include <cstring>

#include "data/fnv_hash.h"
#include "world/caves.h"
#include "world/lattice_noise.h"
#include "world/topology_noise.h"

namespace kr::test {

namespace {

template <class T>
uint64_t mix(uint64_t h, T v) {
    // Hashes the raw bytes, so even 0.0 and -0.0 differ.
    return fnv1a64(&v, sizeof v, h);
}

}  // namespace

uint64_t noise_grid_hash() {
    uint64_t h = kFnvOffsetBasis;
    for (int j = 0; j < 256; ++j)
        for (int i = 0; i < 256; ++i) {
            // Spans about -19.5 .. 24.6 by -7.25 .. 26.2, covering both signs.
            const float x = float(i) * 0.173f - 19.5f, y = float(j) * 0.131f - 7.25f;
            h = mix(h, noise2_perlin(x, y));
            h = mix(h, noise2_value(x, y));
            h = mix(h, noise2_simplex(x, y));
            h = mix(h, simplex_noise_2d(x, y));
            h = mix(h, simplex_fbm_2d(x, y));
        }
    return h;
}

uint64_t cave_grid_hash() {
    BitmapCavesConfig config;
    config.do_beginning_paths = true;
    config.do_beginning_down = true;
    CaveSeed seed{cave_seed(123456789u), 123456789u, true, true};
    CaveGrid grid;
    std::vector<CaveMarker> markers;
    generate_caves(grid, config, seed, nullptr, &markers);
    uint64_t h = fnv1a64(grid.values.data(), grid.values.size() * sizeof(float));
    // Goes field by field, which keeps struct padding out of the hash.
    for (const CaveMarker& m : markers) h = mix(mix(mix(h, m.x), m.y), m.kind);
    return h;
}

std::string run_hash_probe() {
#ifdef KR_WORLD_HASH_PROBE
    std::string out;
    // The output stays empty if the pipe cannot be opened.
    if (FILE* p = popen(KR_WORLD_HASH_PROBE, "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
#else
    return {};
#endif
}

}  // namespace kr::test
