// Ticks per second of the full 1024 x 576 window filled with sand and water
// at speed 1, for the movement passes alone, the reaction passes alone, the
// burn pass alone (ten to a tick) and whole ticks of the simulation
// recording, each also as a number of full-window copy passes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench_window.h"
#include "copy_pass_timer.h"

namespace {

using namespace kr;
using kr::test::CellWorld;

struct Bench {
    CellWorld w{bench::kBenchMaterials};
    std::unique_ptr<bench::CopyPassTimer> copy;

    Bench() {
        bench::paint_bench_window(w);
        w.upload();
        copy = std::make_unique<bench::CopyPassTimer>(w.g);
    }
};

Bench& bench() {
    static Bench* b = new Bench;
    return *b;
}

template <typename RunTicks>
void measure(benchmark::State& state, RunTicks run) {
    Bench& b = bench();
    const int ticks = int(state.range(0));
    double total_s = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        run(b.w, ticks);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total_s += s;
    }
    const double ms_per_tick = total_s * 1e3 / (double(state.iterations()) * ticks);
    state.counters["ticks_per_s"] = 1e3 / ms_per_tick;
    state.counters["ms_per_tick"] = ms_per_tick;
    state.counters["copy_passes_per_tick"] = ms_per_tick / b.copy->pass_ms(b.w.pc);
}

void BM_MovementTicks(benchmark::State& state) {
    measure(state, [](CellWorld& w, int n) { w.run_movement_ticks(n, n); });
}

void BM_WholeTicks(benchmark::State& state) {
    measure(state, [](CellWorld& w, int n) { w.run_ticks(n, n); });
}

// The six react phases and the burn pass of each tick and nothing else, as
// the simulation records them at speed 1.
void BM_ReactionTicks(benchmark::State& state) {
    measure(state, [](CellWorld& w, int n) {
        w.g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(w.g, SetRole::simulation);
            PassRecorder rec(sink);
            for (int t = 0; t < n; ++t) {
                w.pc.frame = t;
                rec.phases(KernelId::react, w.pc, kReactPhases, kWindowGroups);
                rec.pass(KernelId::burn, w.pc, kWindowGroups);
            }
            w.pc.frame = 0;
        });
    });
}

// The burn pass alone, ten per tick so its cost stands out of the noise.
void BM_BurnPasses(benchmark::State& state) {
    measure(state, [](CellWorld& w, int n) {
        w.g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(w.g, SetRole::simulation);
            PassRecorder rec(sink);
            for (int t = 0; t < n * 10; ++t) rec.pass(KernelId::burn, w.pc, kWindowGroups);
        });
    });
}

BENCHMARK(BM_BurnPasses)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovementTicks)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReactionTicks)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeTicks)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
