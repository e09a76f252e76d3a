#pragma once
// The reference cost of the GPU benches: one full-window pass (1024 x 576
// cells) of the copy kernel of bench/gpu over the simulation's own buffers,
// so that a kernel's time reads as a number of copy passes.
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

}  // namespace kr::bench
