/*
 * Runs test kernels that write the push constants they received into a host-visible buffer, which
 * the tests read through its mapping. Passes go from PassRecorder into VulkanCommandSink while
 * submit_now has the shared context's command buffer open; it waits for the queue, so the output
 * can be read as soon as it returns. The fixture gives each test its own output buffer and echo
 * kernel, but the context outlives them all.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "gpu/command_sink.h"
#include "gpu/spirv.h"
#include "gpu_fixture.h"

namespace kr {
namespace {

using test::gpu;

struct PushBlock : testing::Test {
    test::HostBuffer out{64 * 4};
    Kernel echo = gpu().load_pipeline(test::test_kernel("pc_echo"), "pc_echo");

    void SetUp() override {
        // The same buffer stands under every binding of both sets, so echo writes to it whether a
        // test records with the simulation role or the render role.
        gpu().write_kernel_sets(echo, test::table_of(out.b), test::table_of(out.b));
        std::fill_n(out.as<int32_t>(), 64, 0);
    }
    void TearDown() override { gpu().destroy_kernel(echo); }
};

TEST_F(PushBlock, EveryFieldAtItsOffset) {
    PC pc;
    auto* fields = reinterpret_cast<int32_t*>(&pc);
    // All 32 values differ and both signs occur, so a shifted or swapped field shows up: i = 0
    // gives -4000, i = 1 gives 1007 and i = 3 gives -3979.
    for (int i = 0; i < 32; ++i) fields[i] = 1000 + i * 7 - (i % 3 == 0 ? 5000 : 0);
    test::submit_now([&] {
        VulkanCommandSink sink(gpu(), SetRole::simulation);
        PassRecorder rec(sink);
        rec.pass(echo, pc, {1, 1});
    });
    for (int i = 0; i < 32; ++i) EXPECT_EQ(out.as<int32_t>()[i], fields[i]) << "byte offset " << i * 4;
}

TEST_F(PushBlock, PhasedKernelsSeeTheirPassSequence) {
    struct Case {
        const char* kernel;
        std::span<const int32_t> phases;
    };
    for (const Case c : {Case{"react", kReactPhases}, Case{"sprites", kSpritePhases}}) {
        // Word 32 is a running count of dispatches, followed by the pass each one saw. Without
        // zeroing it again, the second case would start from the first one's count.
        std::fill_n(out.as<int32_t>(), 64, 0);
        PC pc;
        // 9 is not one of react's phases, so a phase value left behind in pass_ cannot be mistaken
        // for the restored one.
        pc.pass_ = 9;
        test::submit_now([&] {
            VulkanCommandSink sink(gpu(), SetRole::render);
            PassRecorder rec(sink);
            rec.phases(echo, pc, c.phases, {1, 1});
        });
        EXPECT_EQ(pc.pass_, 9) << "restored after the phases";
        const int32_t* w = out.as<int32_t>();
        ASSERT_EQ(w[32], static_cast<int32_t>(c.phases.size())) << c.kernel;
        EXPECT_EQ(std::vector<int32_t>(w + 33, w + 33 + c.phases.size()),
                  std::vector<int32_t>(c.phases.begin(), c.phases.end()))
            << c.kernel;
    }
    EXPECT_EQ(std::vector<int32_t>(kReactPhases.begin(), kReactPhases.end()), (std::vector<int32_t>{4, 5, 0, 1, 2, 3}));
}

// A kernel built per pass runs the pipeline of the pass pushed last, also
// when it is bound after the push; a pass without a pipeline of its own runs
// the one that reads pass_.
TEST_F(PushBlock, KernelsBuiltPerPassRunThePipelineOfThePushedPass) {
    const std::array<int32_t, 2> built{0, 1};
    Kernel per_pass = gpu().compile_pipeline(read_spirv(test::test_kernel("pass_echo")), "pass_echo", built);
    gpu().allocate_kernel_sets(per_pass);
    test::HostBuffer log{16 * 4};
    std::fill_n(log.as<int32_t>(), 16, 0);
    gpu().write_kernel_sets(per_pass, test::table_of(log.b), test::table_of(log.b));
    ASSERT_EQ(per_pass.pass_pipes.size(), 2u);
    const std::array<int32_t, 3> passes{1, 7, 0};
    PC pc;
    test::submit_now([&] {
        VulkanCommandSink sink(gpu(), SetRole::simulation);
        PassRecorder rec(sink);
        rec.phases(per_pass, pc, passes, {1, 1});
        pc.pass_ = 1;
        rec.pass(echo, pc, {1, 1});
        rec.pass(per_pass, pc, {1, 1});  // no push of its own
    });
    const int32_t* w = log.as<int32_t>();
    ASSERT_EQ(w[0], 4);
    // Each dispatch logs the pass its pipeline was built for, then the pushed pass. The phases 1,
    // 7, 0 give (1, 1), (-1, 7) and (0, 0), where -1 marks the pipeline that reads pass_. The last
    // pair, (1, 1), depends on the push made while echo was bound.
    EXPECT_EQ(std::vector<int32_t>(w + 1, w + 9), (std::vector<int32_t>{1, 1, -1, 7, 0, 0, 1, 1}));
    gpu().destroy_kernel(per_pass);
}

TEST_F(PushBlock, UnbuiltKernelRecordsNothing) {
    test::submit_now([&] {
        VulkanCommandSink sink(gpu(), SetRole::simulation);
        PassRecorder rec(sink);
        rec.pass(Kernel{}, PC{}, {1, 1});
    });
    // SetUp zeroed the dispatch count, so 0 here means that echo did not run either.
    EXPECT_EQ(out.as<int32_t>()[32], 0);
}

}  // namespace
}  // namespace kr
