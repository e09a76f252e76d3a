// The creature AI step over a 1024 x 576 window with a floor, hills and a
// ceiling: every creature a walker or a flyer helping towards the window's
// centre, so each wants a path; the step's budget of 6 searches and 20,000
// nodes bounds the searching. Also the per-creature pass alone, with every
// search put off.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "creature_ai_fixture.h"
#include "data/material_gpu.h"

namespace {

using namespace kr;

constexpr int kRock = 1;

struct StepBench : test::AiFixture {
    explicit StepBench(int creatures_wanted) {
        material_records.assign(2 * kMaterialRecordWords, 0);
        material_records[kRock * kMaterialRecordWords + 1] = kMatKindStatic;
        for (int y = 0; y < kAiWindowHeight; ++y)
            for (int x = 0; x < kAiWindowWidth; ++x) {
                const double ground = 480 - 40 * std::sin(x * 0.02) - 25 * std::sin(x * 0.0071 + 1);
                if (y >= ground || y < 24) cells[size_t(y) * kAiWindowWidth + size_t(x)] = kRock;
            }
        for (int i = 0; i < creatures_wanted; ++i) {
            const bool flies = i % 3 == 0;
            const float x = 20.5f + float(i * 37 % 980);
            const int id = creature(x, flies ? 100.0f + float(i % 7) * 20 : 300.0f,
                                    {{"preferred_job", "JobHelpOtherEntity"}},
                                    flies ? EntityKind::flyer : EntityKind::walker);
            if (flies) rec(id).st.w |= ent_flag::can_fly;
        }
        step();  // the grid and every creature's first tick
    }
};

void BM_CreatureAiStep(benchmark::State& state) {
    StepBench b(int(state.range(0)));
    int64_t searches = 0, nodes = 0, ticks = 0;
    for (auto _ : state) {
        b.step();
        searches += b.creatures.search_budget.searches;
        nodes += b.creatures.search_budget.nodes;
        ++ticks;
    }
    state.counters["searches_per_tick"] = double(searches) / double(ticks);
    state.counters["nodes_per_tick"] = double(nodes) / double(ticks);
}

// Every creature's search lies far ahead: the pass without a search, per creature.
void BM_CreaturePassWithoutSearch(benchmark::State& state) {
    constexpr int kCreatures = 500;
    StepBench b(kCreatures);
    for (auto& [id, s] : b.creatures.ai_states) {
        s.next_search = 1 << 30;
        s.clear_path();
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        b.step();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["us_per_creature"] = seconds * 1e6 / (double(state.iterations()) * kCreatures);
}

BENCHMARK(BM_CreatureAiStep)->Arg(0)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreaturePassWithoutSearch)->Unit(benchmark::kMillisecond);

}  // namespace
