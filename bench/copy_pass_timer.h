#pragma once
// The reference cost of the GPU benches: one full-window pass (1024 x 576
// cells) of the copy kernel of bench/gpu over the simulation's own buffers,
// so that a kernel's time reads as a number of copy passes.
#include <benchmark/benchmark.h>

#include <chrono>

#include "gpu/buffer_table.h"
#include "gpu/command_sink.h"
#include "gpu/gpu_context.h"
#include "gpu/recording.h"

namespace kr::bench {

class CopyPassTimer {
public:
    // The buffers of the simulation's binding table must exist.
    explicit CopyPassTimer(GpuContext& g) : g_(g) {
        copy_ = g.load_pipeline(KR_BENCH_COPY_KERNEL, "copy_cells");
        const BindingTable sim = simulation_bindings(g);
        g.write_kernel_sets(copy_, sim, sim);
    }

    // Milliseconds of one pass, the mean of 64 in one submit.
    double pass_ms(const PC& pc) {
        constexpr int kPasses = 64;
        const auto t0 = std::chrono::steady_clock::now();
        g_.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(g_, SetRole::simulation);
            PassRecorder rec(sink);
            for (int i = 0; i < kPasses; ++i) rec.pass(copy_, pc, kWindowGroups);
        });
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kPasses;
    }

private:
    GpuContext& g_;
    Kernel copy_;
};

// Times one submit of `ticks` ticks per iteration, run(ticks), as manual time,
// after prepare() outside the timing; reports ms_per_tick and
// copy_passes_per_tick.
template <typename Prepare, typename Run>
void time_tick_submits(benchmark::State& state, CopyPassTimer& copy, const PC& pc, int ticks, Prepare prepare,
                       Run run) {
    double total_s = 0;
    for (auto _ : state) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        run(ticks);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total_s += s;
    }
    const double ms_per_tick = total_s * 1e3 / (double(state.iterations()) * ticks);
    state.counters["ms_per_tick"] = ms_per_tick;
    state.counters["copy_passes_per_tick"] = ms_per_tick / copy.pass_ms(pc);
}

}  // namespace kr::bench
