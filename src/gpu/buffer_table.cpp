/*
 * Turns the list of binding numbers into the tables that the descriptor sets are written from.
 * Each entry pairs a name with a pointer to a GpuContext member, so one constant list serves any
 * context: applied to g, it yields g's own buffers. The render table starts as the simulation
 * table and differs in at most one entry. Tear-down walks the same list through table_buffers.
 */
#include "gpu/buffer_table.h"

#include "gpu/gpu_context.h"
#include "gpu/vk_check.h"

namespace kr {

// Name and member come from one token, so the two cannot drift apart.
#define KR_BOUND(name) \
    BoundBuffer { #name, &GpuContext::name }

// An entry's position is its binding number, so inserting or removing one in the middle renumbers
// all that follow. Too few entries would still compile and leave null member pointers at the end.
const std::array<BoundBuffer, kBindingCount> kBoundBuffers = {
    KR_BOUND(cells),
    KR_BOUND(mats),
    KR_BOUND(outPix),
    KR_BOUND(cellsExt),  // 0-3
    KR_BOUND(intent),
    KR_BOUND(work5),
    KR_BOUND(areaPool0),
    KR_BOUND(areaPool1),  // 4-7
    KR_BOUND(matTables),
    KR_BOUND(matWang),
    KR_BOUND(cellsPrev),
    KR_BOUND(cellsExtPrev),  // 8-11
    KR_BOUND(areaPool3),
    KR_BOUND(matTexels),
    KR_BOUND(matTexIndex),
    KR_BOUND(areaPool2),  // 12-15
    KR_BOUND(areaPool4),
    KR_BOUND(areaPool5),
    KR_BOUND(ovr),
    KR_BOUND(entTex),  // 16-19
    KR_BOUND(entInst),
    KR_BOUND(spriteLayer0),
    KR_BOUND(ents),
    KR_BOUND(ctrl),  // 20-23
    KR_BOUND(entAux),
    KR_BOUND(entConst),
    KR_BOUND(overlay),
    KR_BOUND(edits),  // 24-27
    KR_BOUND(reactIndex),
    KR_BOUND(reactRecords),
    KR_BOUND(rigidShapesGpu),  // 28-30
    KR_BOUND(rigidBodies),
    KR_BOUND(rigidBodiesAux),
    KR_BOUND(fxTables),
    KR_BOUND(fxTex),  // 31-34
    KR_BOUND(fxHost),
    KR_BOUND(fxState),
    KR_BOUND(fxXev),
    KR_BOUND(fxCtl),  // 35-38
    KR_BOUND(work39),
    KR_BOUND(bodyCells),
    KR_BOUND(work41),
    KR_BOUND(cellLayerA),  // 39-42
    KR_BOUND(tileMap),
    KR_BOUND(sky),
    KR_BOUND(lights),
    KR_BOUND(matRender),  // 43-46
    KR_BOUND(work47),
    KR_BOUND(work48),
    KR_BOUND(work49),
    KR_BOUND(work50),  // 47-50
    KR_BOUND(partReq),
    KR_BOUND(cellLayerAPrev),
    KR_BOUND(probe),
    KR_BOUND(spriteLayer1),  // 51-54
    KR_BOUND(worldCuts),
    KR_BOUND(spriteLayer2),
    KR_BOUND(work57),
    KR_BOUND(work58),  // 55-58
    KR_BOUND(work59),
    KR_BOUND(work60),
    KR_BOUND(farCells),
    KR_BOUND(farMap),  // 59-62
    KR_BOUND(work63),
    KR_BOUND(LuaTasks),
    KR_BOUND(cellLayerB),
    KR_BOUND(cellLayerBPrev),  // 63-66
    KR_BOUND(hitLiquid),       // 67
    KR_BOUND(matRecords),      // 68, the uniform one
};

#undef KR_BOUND

std::vector<GpuBuffer*> table_buffers(GpuContext& g) {
    std::vector<GpuBuffer*> all;
    for (const BoundBuffer& b : kBoundBuffers) all.push_back(&(g.*b.member));
    // The 17 buffers without a binding number follow the 69 bound ones, which gives 86. A buffer
    // missing here is not destroyed by the context's destructor.
    for (GpuBuffer* b : {&g.staging, &g.stagingFrame, &g.readback, &g.clipBuf[0], &g.clipBuf[1], &g.clipBuf[2],
                         &g.overlayStage, &g.strip, &g.farRead, &g.cellsRead, &g.bodyRead, &g.fprojRead, &g.luaRead,
                         &g.entRead, &g.rigidHost, &g.rigidShapes, &g.ctrlR})
        all.push_back(b);
    return all;
}

BindingTable simulation_bindings(GpuContext& g) {
    // Holds addresses of g's members, so the table must not outlive g.
    BindingTable t{};
    for (uint32_t b = 0; b < kBindingCount; ++b) t[b] = &(g.*kBoundBuffers[b].member);
    return t;
}

BindingTable render_bindings(GpuContext& g) {
    BindingTable t = simulation_bindings(g);
    // Until ctrlR has a buffer, binding 23 stays ctrl, and the render sets match the simulation
    // sets.
    if (g.ctrlR.buf != VK_NULL_HANDLE) t[23] = &g.ctrlR;
    return t;
}

void write_buffer_table_sets(GpuContext& g) { g.write_descriptor_sets(simulation_bindings(g), render_bindings(g)); }

void wait_frames_done(GpuContext& g) {
    // Waits before queueLock is taken, so this part does not keep other threads from the queue.
    g.wait_sim_fence();
    // The render fence may be reset while the render is being recorded, so
    // waiting on it could wait for ever; the queue going idle covers every
    // frame submitted so far, the render included.
    const std::lock_guard<std::mutex> lock(g.queueLock);
    // Vulkan wants the queue externally synchronised during this call, hence the lock held across
    // it.
    KR_VK(vkQueueWaitIdle(g.queue));
}

}  // namespace kr
