// Building the start region of the demo game: the 5 x 5 cells that a radius-1
// plan builds around tile (35, 14), on a given number of threads, with a
// fresh generator and seed per iteration so that no area or wang map is
// cached. Reports areas per second.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "data/material_table.h"
#include "data/wak.h"
#include "world/area_generator.h"
#include "world/biome_map.h"

namespace {

struct DemoGame {
    kr::Wak wak{std::string(KR_BENCH_GAME_DIR) + "/data/data.wak"};
    kr::MaterialTable materials;
    DemoGame() { materials.load(kr::read_archive_text(wak, "data/materials.xml")); }
};

DemoGame& demo() {
    static DemoGame g;
    return g;
}

void BM_StartRegionAreas(benchmark::State& state) {
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (int y = 12; y <= 16; ++y)
        for (int x = 33; x <= 37; ++x) cells.emplace_back(x, y);
    uint32_t seed = 1000;
    int64_t areas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kr::AreaGenerator gen(demo().wak, demo().materials, seed++);
        state.ResumeTiming();
        gen.build_parallel(cells, size_t(state.range(0)));
        state.PauseTiming();
        std::vector<std::string> keys;
        for (const auto& [x, y] : cells) {
            std::string key;
            if (gen.get_or_build(x, y, &key) && std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        }
        areas += int64_t(keys.size());
        state.ResumeTiming();
    }
    state.counters["areas/s"] = benchmark::Counter(double(areas), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StartRegionAreas)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
