// One full-window pass (1024 x 576 cells) of a copy kernel on the device:
// the reference cost against which the simulation kernels are measured.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "gpu/command_sink.h"
#include "gpu/gpu_context.h"

namespace {

using namespace kr;

// Measures the wall-clock time of batches of full-window passes over two device buffers that hold
// one 32-bit word per cell. The constructor opens the device, fills the first buffer and binds
// both once. Each timed run then records its passes into the context's command buffer, submits it
// and waits for the queue. Both batch sizes share one instance through bench(), which is built on
// first use, ahead of the timed loop.
struct CopyBench {
    GpuContext g;
    GpuBuffer cells, prev;
    Kernel copy;

    CopyBench() {
        g.init_compute_device();
        g.make_staging_buffers(uint64_t(kGridW) * kGridH * 4);
        g.make_buffer(cells, uint64_t(kGridW) * kGridH * 4, kUseStorage | kUseSrc | kUseDst, kMemDevice);
        g.make_buffer(prev, uint64_t(kGridW) * kGridH * 4, kUseStorage | kUseSrc | kUseDst, kMemDevice);
        std::vector<uint32_t> words(std::size_t(kGridW) * kGridH);
        // The multiplier is odd, so its products cut to 32 bits differ from cell to cell: words 0,
        // 1 and 2 hold 0, 2654435761 and 1013904226.
        for (std::size_t i = 0; i < words.size(); ++i) words[i] = uint32_t(i * 2654435761u);
        g.upload_whole(cells, words.data(), words.size() * 4);
        copy = g.load_pipeline(KR_BENCH_COPY_KERNEL, "copy_cells");
        BindingTable table{};
        table[0] = &cells;
        table[10] = &prev;
        g.write_kernel_sets(copy, table, table);
    }

    void run(int passes) {
        VkCommandBufferBeginInfo bi{};
        bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(g.cmd, &bi);
        VulkanCommandSink sink(g, SetRole::simulation);
        PassRecorder rec(sink);
        PC pc;
        pc.gw = kGridW;
        pc.gh = kGridH;
        for (int i = 0; i < passes; ++i) {
            pc.frame = i;
            rec.pass(copy, pc, kWindowGroups);
        }
        vkEndCommandBuffer(g.cmd);
        VkSubmitInfo si{};
        si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        si.commandBufferCount = 1;
        si.pCommandBuffers = &g.cmd;
        vkQueueSubmit(g.queue, 1, &si, VK_NULL_HANDLE);
        // The next run records into the same command buffer, so this one must have finished;
        // without the wait the clock would also stop at the submit.
        vkQueueWaitIdle(g.queue);
    }
};

CopyBench& bench() {
    static CopyBench* b = new CopyBench;
    return *b;
}

void BM_WindowCopyPass(benchmark::State& state) {
    CopyBench& b = bench();
    const int passes = static_cast<int>(state.range(0));
    double total_s = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        b.run(passes);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total_s += s;
    }
    const double cells = double(kGridW) * kGridH * passes;
    state.SetItemsProcessed(int64_t(state.iterations() * cells));
    // total_s covers recording, submit and wait, so a batch of 16 spreads that overhead over its
    // passes. Ten iterations of 16 passes in 0.8 s give 5 ms.
    state.counters["ms_per_pass"] = total_s * 1e3 / (double(state.iterations()) * passes);
    state.counters["cell_words_per_s"] =
        benchmark::Counter(double(state.iterations()) * cells, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_WindowCopyPass)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
