/*
 * Sends a list of world cells through the mapped probe buffer to the terrain kernel and reads the
 * answers back into the same list. The world store then gets a say over answers that are not live.
 */
#include "gpu/cell_probe.h"

#include <cstring>

#include "gpu/gpu_context.h"
#include "gpu/recording.h"

namespace kr {

bool probe_cells(void* probe_ptr, const Kernel& terrain, GpuContext& g, const PC& frame_pc,
                 const StoredCellLookup& stored, std::vector<CellProbe>& probes) {
    if (probes.empty() || !probe_ptr || !terrain) return false;
    if (probes.size() > kProbeMax) probes.resize(kProbeMax);
    // The host is about to write memory that the simulation's descriptor set also names.
    g.wait_sim_fence();

    const auto count = static_cast<uint32_t>(probes.size());
    auto* bytes = static_cast<uint8_t*>(probe_ptr);
    const uint32_t header[4] = {count, 0, 0, 0};
    std::memcpy(bytes, header, sizeof header);
    std::memcpy(bytes + kProbeHeaderBytes, probes.data(), count * sizeof(CellProbe));

    // Works on a copy, so the caller's frame block keeps its own shift_mode.
    PC pc = frame_pc;
    pc.shift_mode = kShiftModeProbe;
    g.one_shot([&](VkCommandBuffer cb) {
        vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, terrain.pipe);
        vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_COMPUTE, terrain.layout, 0, 1, &terrain.dset, 0, nullptr);
        vkCmdPushConstants(cb, terrain.layout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof pc, &pc);
        vkCmdDispatch(cb, record_groups(count).x, 1, 1);
        // Makes the kernel's writes visible to the host copy below.
        compute_barrier(cb, VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    });

    std::memcpy(probes.data(), bytes + kProbeHeaderBytes, count * sizeof(CellProbe));
    if (!stored) return true;
    for (CellProbe& p : probes) {
        // Flags 5 (answered and live) and 0 (unanswered) are left as they are; flags 1 goes to the
        // store.
        if ((p.flags & kProbeAnswered) == 0 || (p.flags & kProbeLive) != 0) continue;
        uint32_t cell = 0;
        if (stored(p.x, p.y, cell)) {
            p.value = static_cast<int32_t>(cell);
            p.flags = kProbeAnswered;
        }
    }
    return true;
}

}  // namespace kr
