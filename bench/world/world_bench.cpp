// World generation hot paths: the noise per cell, the topology density and
// material choice per cell, the ragged-border cell lookup, cave carving and
// the sky light, over the demo game's world.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "data/material_table.h"
#include "data/wak.h"
#include "world/biome_block.h"
#include "world/biome_map.h"
#include "world/caves.h"
#include "world/lattice_noise.h"
#include "world/material_rules.h"
#include "sky/sky_light.h"
#include "world/topology_noise.h"
#include "world/topology_sampler.h"
#include "world/world_probes.h"

namespace {

// Times world generation functions, most of them one call per iteration, over a demo world loaded
// once and shared. DemoWorld opens the archive, reads map and materials from it, and gives each
// map cell the index of its biome's block, or -1 where there is no biome. per_cell drives the
// per-cell functions with a repeating walk of coordinates that each benchmark scales into its own
// range; caves and map loading have their own loops. The map is built from wak, so wak must stay
// declared before it.
struct DemoWorld {
    kr::Wak wak{std::string(KR_BENCH_GAME_DIR) + "/data/data.wak"};
    kr::BiomeMap map{wak, "data/biome/_biomes_all.xml"};
    kr::MaterialTable materials;
    kr::BiomeBlockTable blocks;
    DemoWorld() {
        materials.load(kr::read_archive_text(wak, "data/materials.xml"));
        std::map<uint32_t, int32_t> block_of_colour;
        blocks.cell_blocks.assign(size_t(map.image.width) * map.image.height, -1);
        for (int cy = 0; cy < map.image.height; ++cy)
            for (int cx = 0; cx < map.image.width; ++cx) {
                const kr::BiomeInfo* b = map.biome_at(cx, cy);
                if (!b) continue;
                // The block count is the index a new block will get: the first colour maps to 0,
                // the next new one to 1. For a colour already seen, emplace keeps the old index
                // and no block is built, so biomes of equal colour share the block of the first
                // one met.
                auto [it, fresh] = block_of_colour.emplace(b->color, int32_t(blocks.biome_blocks.size()));
                if (fresh)
                    blocks.biome_blocks.push_back(kr::BiomeBlock::from_words(kr::build_biome_block(wak,
                                                                                                   b->biome_filename)));
                blocks.cell_blocks[size_t(cy) * map.image.width + cx] = it->second;
            }
    }
};

// Built on the first call and kept until exit. Callers fetch it before their timed loop, which
// keeps the loading out of the figures.
DemoWorld& demo() {
    static DemoWorld w;
    return w;
}

// Calls f once per iteration with x in 0 to 1023 and y in 0 to 511. The masks wrap the strides: i
// = 28 gives x = 1036 & 1023 = 12 and y = 308. Both strides are odd, so the walk visits 1,024
// different points before it repeats.
template <class F>
void per_cell(benchmark::State& state, F f) {
    int i = 0;
    for (auto _ : state) {
        const int x = (i * 37) & 1023, y = (i * 11) & 511;
        benchmark::DoNotOptimize(f(x, y));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// The factors turn whole cells into fractional noise coordinates, up to about 13.3 in x and 8.7 in
// y.
void BM_SimplexNoise2d(benchmark::State& s) {
    per_cell(s, [](int x, int y) { return kr::simplex_noise_2d(x * 0.013, y * 0.017); });
}
void BM_SimplexFbm2d(benchmark::State& s) {
    per_cell(s, [](int x, int y) { return kr::simplex_fbm_2d(x * 0.013f, y * 0.017f); });
}
void BM_Noise2Perlin(benchmark::State& s) {
    per_cell(s, [](int x, int y) { return kr::noise2_perlin(x * 0.013f, y * 0.017f); });
}
void BM_Noise2Simplex(benchmark::State& s) {
    per_cell(s, [](int x, int y) { return kr::noise2_simplex(x * 0.013f, y * 0.017f); });
}

void BM_DensityAt(benchmark::State& s) {
    DemoWorld& w = demo();
    kr::TopologySampler sampler;
    // The sampler gets its biome blocks through this callback, which ties map and block table
    // together.
    sampler.block_at = [&w](int cx, int cy) { return kr::biome_block_at(w.map, w.blocks, cx, cy); };
    // The shift centres the walk on the origin, x from -512 to 511 and y from -256 to 255, so
    // negative coordinates are covered too.
    per_cell(s, [&](int x, int y) { return sampler.density_at(x - 512, y - 256, 1234u, nullptr); });
}

void BM_MaterialAt(benchmark::State& s) {
    DemoWorld& w = demo();
    // Loaded before the loop, so only the choice of material is timed.
    kr::BiomeMaterialRules rules = kr::load_biome_material_rules(w.wak, "data/biome/kr_rock.xml", w.materials, nullptr);
    per_cell(s, [&](int x, int y) { return rules.material_at(0.5f, x, y); });
}

void BM_CellOf(benchmark::State& s) {
    DemoWorld& w = demo();
    per_cell(s, [&](int x, int y) {
        int cx, cy;
        w.map.cell_of(x * 3 - 1500, y * 2, cx, cy);
        // The results come back through cx and cy; the sum makes one value of them for per_cell to
        // keep alive.
        return cx + cy;
    });
}

void BM_SkyLightAt(benchmark::State& s) {
    DemoWorld& w = demo();
    // Covers x from -2000 to 3115 and y from 0 to 2044.
    per_cell(s, [&](int x, int y) { return kr::sky_light_at(w.map, x * 5.0 - 2000.0, y * 4.0); });
}

void BM_GenerateCavesDefault(benchmark::State& s) {
    kr::BitmapCavesConfig c;
    c.do_beginning_paths = c.do_beginning_down = true;
    uint32_t seed = 1;
    for (auto _ : s) {
        // A new grid and a new seed each time, so the cost of setting up the grid is part of the
        // figure and the caves are not the same ones over and over.
        kr::CaveGrid g;
        kr::generate_caves(g, c, kr::CaveSeed{kr::cave_seed(seed), seed, true, true}, nullptr, nullptr);
        benchmark::DoNotOptimize(g.values.data());
        ++seed;
    }
}

void BM_BiomeMapDemoGame(benchmark::State& s) {
    DemoWorld& w = demo();
    for (auto _ : s) {
        // The archive is already open through demo(); what is timed is building the map from it
        // and destroying it again.
        kr::BiomeMap map(w.wak, "data/biome/_biomes_all.xml");
        benchmark::DoNotOptimize(map.rects.size());
    }
}

BENCHMARK(BM_SimplexNoise2d);
BENCHMARK(BM_SimplexFbm2d);
BENCHMARK(BM_Noise2Perlin);
BENCHMARK(BM_Noise2Simplex);
BENCHMARK(BM_DensityAt);
BENCHMARK(BM_MaterialAt);
BENCHMARK(BM_CellOf);
BENCHMARK(BM_SkyLightAt);
BENCHMARK(BM_GenerateCavesDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BiomeMapDemoGame)->Unit(benchmark::kMillisecond);

}  // namespace
