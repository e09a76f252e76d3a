/*
 * Sets the tick's update of burning bodies and gives it the bodies' pixel blocks on the device.
 * The blocks lie one after another in work41, indexed by body record, and copies between them stay
 * on the device while reads pass through the shared read-back buffer. The slots, the material
 * table and the body table must exist at attachment, or no update is set.
 */
#include "core/glue/burning_body_hooks.h"

#include <cstring>
#include <memory>
#include <vector>

#include "bodies/burning_bodies.h"
#include "bodies/host_physics_switches.h"
#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/material_state.h"
#include "core/startup/core_switches.h"
#include "data/material_table.h"
#include "gpu/gpu_context.h"
#include "gpu/vk_check.h"
#include "physics/rigid_body_record.h"

namespace kr {

namespace {

uint64_t block_byte(int record) {
    // Any negative record means the spare block; record 2 starts two block sizes into the buffer.
    return record < 0 ? kBodyPixelSpareBlockByte : uint64_t(record) * kBodyPixelBlockBytes;
}

// The record's burn block through the read-back buffer.
std::vector<uint32_t> read_burn_block(GpuContext& g, int record) {
    // Mapping straight afterwards relies on the copy being finished when copy_now returns.
    g.copy_now(g.work41, block_byte(record), g.readback, 0, kBodyPixelBlockBytes);
    void* mp = nullptr;
    // The mapped range must cover a whole block, since the copy below reads kBodyPixelBlockBytes
    // from it.
    KR_VK(vkMapMemory(g.dev, g.readback.mem, 0, 16384, 0, &mp));
    std::vector<uint32_t> words(kBodyPixelBlockWords);
    std::memcpy(words.data(), mp, kBodyPixelBlockBytes);
    vkUnmapMemory(g.dev, g.readback.mem);
    return words;
}

}  // namespace

BurnBlocks device_burn_blocks(GpuContext& g) {
    BurnBlocks blocks;
    blocks.copy = [&g](int from, int to) {
        g.copy_now(g.work41, block_byte(from), g.work41, block_byte(to), kBodyPixelBlockBytes);
    };
    blocks.read = [&g](int record) { return read_burn_block(g, record); };
    return blocks;
}

void attach_burning_body_hooks(PhysicsState& physics, EntityWorldState& entities, const MaterialState& materials,
                               GpuContext& g, bool automated) {
    if (!entities.gpu_slots || !materials.table || !physics.table) return;
    const HostPhysicsSwitches& sw = host_physics_switches();
    // The update callback is the sole owner of this state, so replacing the callback frees it.
    auto burning = std::make_shared<BurningBodies>(BurningBodies{*entities.gpu_slots,
                                                                 entities.uploads,
                                                                 physics,
                                                                 *materials.table,
                                                                 entities.deaths,
                                                                 entities.rng,
                                                                 materials.reaction_entity_files,
                                                                 {automated, core_switches().collision_debug,
                                                                  sw.burn_dump, sw.burn_log},
                                                                 device_burn_blocks(g)});
    physics.update_burning_bodies = [burning] { update_burning_bodies(*burning); };
}

}  // namespace kr
