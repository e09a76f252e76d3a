#pragma once
// What every pass records: the push block, barriers after compute writes,
// and the group counts of the two kernel shapes.
#include <array>
#include <cstdint>
#include <span>

#include <vulkan/vulkan.h>

#include "gpu/gpu_buffer.h"
#include "gpu/kernel.h"
#include "gpu/kernel_id.h"
#include "gpu/push_constants.h"

namespace kr {

struct GpuContext;
class CommandSink;

inline constexpr int32_t kGridW = 1024;
inline constexpr int32_t kGridH = 576;

struct GroupCount {
    uint32_t x = 1, y = 1, z = 1;
};

// Window kernels run 8 x 8 cells per group, per-record kernels 64 records.
inline constexpr GroupCount kWindowGroups{kGridW / 8, kGridH / 8};
constexpr GroupCount record_groups(uint32_t records) { return {(records + 63) / 64, 1}; }

// pass_ values of the kernels that run in several dispatches, in order.
inline constexpr std::array<int32_t, 6> kReactPhases{4, 5, 0, 1, 2, 3};
inline constexpr std::array<int32_t, 3> kSpritePhases{2, 0, 1};
inline constexpr std::array<int32_t, 3> kGlowPasses{0, 1, 2};
// The entities kernel: the move of every record, then the attacks of the creatures the host does not steer
// (kernels/include/creature_attacks.glsl), the second in one group.
inline constexpr std::array<int32_t, 2> kEntityPasses{0, 1};

enum class BarrierKind {
    pass,             // compute writes -> compute reads and writes
    before_transfer,  // compute reads and writes -> a fill or copy into a kernel buffer
    after_transfer,   // a fill, update or copy -> compute reads and writes
    before_readback,  // compute writes -> a read-back copy
    between_copies,   // transfer writes -> transfer writes
    copy_then_read,   // transfer writes -> transfer reads (a copy of a copy)
    compute_rw,       // compute reads and writes -> compute reads and writes
    readback_done,    // transfer reads and writes -> compute reads and writes
    before_copies,    // compute reads and writes -> transfer reads and writes
    after_uploads,    // transfer writes -> compute and transfer reads and writes
    render_start,     // shader and transfer writes -> shader and transfer reads and writes
    before_indirect,  // compute writes -> an indirect dispatch's group counts and its compute reads and writes
};

void record_barrier(VkCommandBuffer cb, BarrierKind kind);

// One global barrier from compute-shader writes to the given stage and access.
void compute_barrier(VkCommandBuffer cb, VkPipelineStageFlags dst_stage, VkAccessFlags dst_access);

// The whole 128-byte block at offset 0 for the compute stage, on cmd.
void push_pc(GpuContext& g, const PC& pc);

// Records passes into a sink: binds the kernel, pushes PC only when it
// differs from the block pushed last, dispatches and records the pass
// barrier. A kernel that was never built (the GPU-Lua program while GPU Lua
// is off) records nothing.
class PassRecorder {
public:
    explicit PassRecorder(CommandSink& sink) : sink_(sink) {}

    template <typename K>
    void pass(const K& k, const PC& pc, GroupCount groups) {
        if (bind(k)) dispatch(pc, groups);
    }
    // One dispatch per pass_ value, in order, under one bind; pass_ is
    // restored afterwards.
    template <typename K>
    void phases(const K& k, PC& pc, std::span<const int32_t> passes, GroupCount groups) {
        if (!bind(k)) return;
        const int32_t saved = pc.pass_;
        for (int32_t p : passes) {
            pc.pass_ = p;
            dispatch(pc, groups);
        }
        pc.pass_ = saved;
    }
    // False for a kernel that was never built, which records nothing.
    bool bind(const Kernel& k);
    bool bind(KernelId id);
    // Push (when the block changed), dispatch, pass barrier.
    void dispatch(const PC& pc, GroupCount groups);
    // Pushes when needed, waits for the kernels that wrote the group counts,
    // dispatches them, pass barrier.
    void dispatch_indirect(const PC& pc, const GpuBuffer& args, uint64_t offset);
    // A gated dispatch: `groups` when `direct`, else over the group counts a
    // kernel before it left at `offset` of `gate`.
    void dispatch_gated(const PC& pc, GroupCount groups, bool direct, const GpuBuffer& gate, uint64_t offset) {
        if (direct)
            dispatch(pc, groups);
        else
            dispatch_indirect(pc, gate, offset);
    }
    template <typename K>
    void pass_gated(const K& k, const PC& pc, GroupCount groups, bool direct, const GpuBuffer& gate, uint64_t offset) {
        if (bind(k)) dispatch_gated(pc, groups, direct, gate, offset);
    }
    // Pushes now when the block differs from the one pushed last.
    void push(const PC& pc);
    CommandSink& sink() { return sink_; }

private:
    CommandSink& sink_;
    PC last_{};
    bool pushed_ = false;
};

}  // namespace kr
