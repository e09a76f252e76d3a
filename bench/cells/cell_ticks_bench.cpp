// Ticks per second of the full 1024 x 576 window at speed 1, each also as a
// number of full-window copy passes and as nanoseconds per cell-tick: the
// dense sand-and-water window for whole ticks, the movement passes alone, the
// reaction passes alone and the burn pass alone (ten to a tick); a mostly
// static window (rock, settled sand, still water and oil) and an all-air
// window for whole ticks, movement alone and reactions alone, once their tiles
// have settled. Whole ticks leave out the pass stamps, as seven frames in
// eight of a run that is not profiled do (lavapipe pays about a millisecond
// for each at 8 threads).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_window.h"
#include "copy_pass_timer.h"
#include "gpu/tile_activity.h"

namespace {

using namespace kr;
using kr::test::CellWorld;

constexpr double kWindowCells = double(CellWorld::W) * CellWorld::H;
// Ticks the static and air windows run before they are timed, so what is
// left to move has come to rest and every cell's terrain age has run out
// (after 255 speed steps): until then burn counts it, and the tile stays awake.
constexpr int kSettleTicks = 300;

struct Bench {
    CellWorld w;
    std::unique_ptr<bench::CopyPassTimer> copy;

    Bench(const std::string& materials, void (*paint)(CellWorld&), int settle) : w(materials) {
        w.pass_stamps = false;
        paint(w);
        w.upload();
        if (settle > 0) w.run_ticks(settle, 20);
        copy = std::make_unique<bench::CopyPassTimer>(w.g);
    }
};

Bench& dense() {
    static Bench* b = new Bench(std::string(bench::kBenchMaterials), bench::paint_bench_window, 0);
    return *b;
}
Bench& still() {
    static Bench* b = new Bench(kr::test::demo_materials(), kr::test::paint_still_window, kSettleTicks);
    return *b;
}
Bench& air() {
    static Bench* b = new Bench(
        std::string(bench::kBenchMaterials), [](CellWorld&) {}, kSettleTicks);
    return *b;
}

template <typename RunTicks>
void measure(benchmark::State& state, Bench& b, RunTicks run) {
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
    state.counters["ns_per_cell_tick"] = ms_per_tick * 1e6 / kWindowCells;
}

void movement(CellWorld& w, int n) { w.run_movement_ticks(n, n); }
void whole(CellWorld& w, int n) { w.run_ticks(n, n); }

void BM_MovementTicks(benchmark::State& state) { measure(state, dense(), movement); }
void BM_WholeTicks(benchmark::State& state) { measure(state, dense(), whole); }
void BM_StaticWholeTicks(benchmark::State& state) { measure(state, still(), whole); }
void BM_StaticMovementTicks(benchmark::State& state) { measure(state, still(), movement); }
void BM_AirWholeTicks(benchmark::State& state) { measure(state, air(), whole); }
void BM_AirMovementTicks(benchmark::State& state) { measure(state, air(), movement); }

// The movement passes as intent and apply ran every one of them before the
// vertical pairs went to column_moves: the reference the tests compare with.
void reference_movement(CellWorld& w, int n) {
    w.inputs.reference_movement = true;
    movement(w, n);
    w.inputs.reference_movement = false;
}
void BM_ReferenceMovementTicks(benchmark::State& state) { measure(state, dense(), reference_movement); }
void BM_StaticReferenceMovementTicks(benchmark::State& state) { measure(state, still(), reference_movement); }

// The six react phases and the burn pass of each tick and nothing else, as
// the simulation records them at speed 1. The movement passes of a later
// whole tick see the frames jump and wake every tile, so the whole ticks of a
// window are timed before its reactions alone.
void reactions(CellWorld& w, int n) {
    w.g.one_shot([&](VkCommandBuffer) {
        VulkanCommandSink sink(w.g, SetRole::simulation);
        SimulationInputs in = w.inputs;
        in.tick_due = true;
        for (int t = 0; t < n; ++t) {
            in.tick = w.tick + t;
            record_cell_reactions(sink, w.g, w.pc, in);
        }
    });
    w.tick += n;
}

void BM_ReactionTicks(benchmark::State& state) { measure(state, dense(), reactions); }
// The same with the landed react, one pipeline for all six phases: the
// reference the tests compare the phases' own pipelines with.
void landed_reactions(CellWorld& w, int n) {
    const Kernel landed = shared_pass_pipeline(w.g.kernel(KernelId::react));
    w.inputs.react_reference = &landed;
    reactions(w, n);
    w.inputs.react_reference = nullptr;
}
void BM_LandedReactionTicks(benchmark::State& state) { measure(state, dense(), landed_reactions); }
void BM_StaticReactionTicks(benchmark::State& state) { measure(state, still(), reactions); }
void BM_AirReactionTicks(benchmark::State& state) { measure(state, air(), reactions); }

// The burn pass alone over the react list, ten per tick so its cost stands
// out of the noise.
void BM_BurnPasses(benchmark::State& state) {
    measure(state, dense(), [](CellWorld& w, int n) {
        w.g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(w.g, SetRole::simulation);
            PassRecorder rec(sink);
            w.pc.pass_ = 2;
            rec.pass(KernelId::paint, w.pc, {1});
            w.pc.pass_ = 0;
            rec.bind(KernelId::burn);
            for (int t = 0; t < n * 10; ++t) rec.dispatch_indirect(w.pc, w.g.work63, kWork63BurnArgsOffset);
        });
    });
}

BENCHMARK(BM_BurnPasses)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovementTicks)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMovementTicks)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReactionTicks)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandedReactionTicks)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeTicks)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticMovementTicks)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticReferenceMovementTicks)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticWholeTicks)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticReactionTicks)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AirMovementTicks)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AirWholeTicks)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AirReactionTicks)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
