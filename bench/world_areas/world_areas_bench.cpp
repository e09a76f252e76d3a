// World generation II hot paths over the demo game: a wang map made afresh,
// wang terrain sampled per cell, a whole area build with its tile scripts,
// and a .plz picture decoded.
#include <benchmark/benchmark.h>

#include <string>

#include "data/material_table.h"
#include "data/wak.h"
#include "plzwrite/fastlz_encoder.h"
#include "world/area_build.h"
#include "world/biome_map.h"
#include "world/scene_image.h"
#include "world/wang_map.h"
#include "world/wang_terrain.h"

namespace {

struct DemoGame {
    kr::Wak wak{std::string(KR_BENCH_GAME_DIR) + "/data/data.wak"};
    kr::MaterialTable materials;
    kr::Image glowcave_template;
    DemoGame() {
        materials.load(kr::read_archive_text(wak, "data/materials.xml"));
        kr::load_wang_template(wak, "data/wang_tiles/kr_glowcave.png", glowcave_template);
    }
};

DemoGame& demo() {
    static DemoGame g;
    return g;
}

// A fresh seed per iteration: every map is a cache miss.
void BM_WangMapGlowCave(benchmark::State& state) {
    kr::WangMapRequest r;
    r.tileset_key = 0x40e0d0u * 256 + 255;
    r.width = 154;
    r.height = 103;
    r.cell_x = 34;
    r.cell_y = 18;
    uint32_t seed = 1;
    for (auto _ : state) {
        r.seed = seed++;
        benchmark::DoNotOptimize(kr::wang_map_cached(r, demo().glowcave_template));
    }
}
BENCHMARK(BM_WangMapGlowCave)->Unit(benchmark::kMillisecond);

void BM_WangTerrainSample(benchmark::State& state) {
    kr::WangMapRequest r;
    r.tileset_key = 0x40e0d0u * 256 + 255;
    r.width = 154;
    r.height = 103;
    r.seed = 7;
    kr::WangTerrain t;
    kr::build_wang_terrain(t, *kr::wang_map_cached(r, demo().glowcave_template), &demo().materials, {}, 0, 0);
    int64_t cells = 0;
    for (auto _ : state) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) benchmark::DoNotOptimize(t.sample(x + 100, y + 100));
        cells += 64 * 64;
    }
    state.SetItemsProcessed(cells);
}
BENCHMARK(BM_WangTerrainSample);

// A fresh seed per iteration, so that the tile scripts run every time.
void BM_BuildGlowCaveArea(benchmark::State& state) {
    int32_t seed = 100;
    for (auto _ : state) benchmark::DoNotOptimize(kr::build_area(demo().wak, demo().materials, seed++, 35, 18));
}
BENCHMARK(BM_BuildGlowCaveArea)->Unit(benchmark::kMillisecond);

// The open sky above the demo's meadow: one material over a wide rectangle
// whose tiles run no scripts.
void BM_BuildSkyArea(benchmark::State& state) {
    int32_t seed = 100;
    for (auto _ : state) benchmark::DoNotOptimize(kr::build_area(demo().wak, demo().materials, seed++, 35, 13));
}
BENCHMARK(BM_BuildSkyArea)->Unit(benchmark::kMillisecond);

void BM_BuildRockArea(benchmark::State& state) {
    int32_t seed = 100;
    for (auto _ : state) benchmark::DoNotOptimize(kr::build_area(demo().wak, demo().materials, seed++, 25, 16));
}
BENCHMARK(BM_BuildRockArea)->Unit(benchmark::kMillisecond);

void BM_DecodePlz512(benchmark::State& state) {
    std::vector<uint8_t> rgba(512 * 512 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t((i / 4) % 512 < 300 ? (i % 4 == 3 ? 255 : 40) : 0);
    const std::vector<uint8_t> file = kr::encode_plz(512, 512, rgba);
    for (auto _ : state) {
        kr::Image img;
        benchmark::DoNotOptimize(kr::decode_plz(file.data(), file.size(), img));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgba.size()));
}
BENCHMARK(BM_DecodePlz512)->Unit(benchmark::kMillisecond);

}  // namespace
