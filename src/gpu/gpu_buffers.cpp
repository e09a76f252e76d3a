/*
 * Builds the whole table of GPU buffers at start-up, maps the host-visible ones and fills them
 * with their first contents. Sizes come from the table sizes passed in or from fixed layouts, with
 * minimums where a table may be empty. Mapped pointers are collected in one struct returned to the
 * caller, while the buffers themselves live in the context. Staging must exist before the first
 * table upload, and each buffer must be created before it is cleared or filled. Teardown walks the
 * same table and clears the pointers along with the buffers.
 */
#include "gpu/gpu_buffers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/material_gpu.h"
#include "gpu/cell_probe.h"
#include "gpu/edits_record.h"
#include "gpu/entity_table.h"
#include "gpu/far_map.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_switches.h"
#include "gpu/hit_liquid.h"
#include "gpu/projectile_table.h"
#include "gpu/vk_check.h"
#include "gpu/world_cuts.h"

namespace kr {

namespace {

// Four bytes for each window cell, hence 589,824 cells; most per-cell buffers below are multiples
// of this.
constexpr uint64_t kCell4 = 4 * kCellsPerWindow;  // 2,359,296
constexpr VkBufferUsageFlags kS = kUseStorage;
constexpr VkBufferUsageFlags kSD = kUseStorage | kUseDst;
constexpr VkBufferUsageFlags kSS = kUseStorage | kUseSrc;
constexpr VkBufferUsageFlags kSSD = kUseStorage | kUseSrc | kUseDst;

// Vulkan has no empty buffers: a table that is empty still gets one uvec4.
uint64_t at_least_16(uint64_t bytes) { return std::max<uint64_t>(bytes, 16); }

template <typename T>
void upload_start(GpuContext& g, GpuBuffer& b, std::span<const T> src, const char* name) {
    // An empty table uploads nothing, so its buffer keeps whatever it held; buffers that are read
    // regardless are zeroed separately.
    if (src.empty()) return;
    if (src.size_bytes() > b.size)
        throw std::runtime_error(std::string("start-up contents of ") + name + " (" + std::to_string(src.size_bytes()) +
                                 " bytes) do not fit its buffer of " + std::to_string(b.size) + " bytes");
    // The size check above makes a mismatch between the table sizes and the start-up contents fail
    // with the table's name rather than write past the buffer.
    g.upload(b, 0, src.data(), src.size_bytes());
}

// Fresh Vulkan memory has undefined contents, so a buffer that is read before its first full write
// has to be made through here.
void make_zeroed(GpuContext& g, GpuBuffer& b, uint64_t size, VkBufferUsageFlags usage) {
    g.make_buffer(b, size, usage, kMemDevice);
    g.zero_now(b, 0, VK_WHOLE_SIZE);
}

// 8 bytes per window cell, or the largest start-up table uploaded through staging.
uint64_t staging_bytes(const BufferStartContents& s) {
    // The floor is 4,718,592 bytes; a larger table raises it, so that the biggest single upload
    // fits.
    uint64_t most = 2 * kCell4;
    for (std::size_t bytes :
         {s.cells.size_bytes(), s.mats.size_bytes(), s.react_index.size_bytes(), s.react_records.size_bytes(),
          s.mat_texels.size_bytes(), s.mat_tex_index.size_bytes(), s.mat_tables.size_bytes(), s.mat_wang.size_bytes(),
          s.mat_render.size_bytes(), s.tile_map.size_bytes(), s.sky.size_bytes(), s.ent_atlas.size_bytes(),
          s.ent_instances.size_bytes(), s.ent_aux.size_bytes(), s.ent_const.size_bytes(), s.ents.size_bytes()})
        most = std::max<uint64_t>(most, bytes);
    // The area pools count even with residency on, when they are not uploaded here.
    for (const auto& pool : s.area_pools) most = std::max<uint64_t>(most, pool.size_bytes());
    return most;
}

}  // namespace

uint64_t buffer_table_bytes(const GpuContext& g) {
    uint64_t total = 0;
    // The table is only read here; the cast is needed because table_buffers takes a mutable
    // context.
    for (GpuBuffer* b : table_buffers(const_cast<GpuContext&>(g)))
        if (b->buf != VK_NULL_HANDLE) total += b->size;
    return total;
}

MappedBuffers create_gpu_buffers(GpuContext& g, const BufferTableSizes& sz, const BufferStartContents& start) {
    MappedBuffers m;
    // These names are references into m, so each mapping below writes its pointer straight into
    // the struct that is returned. Their order must follow the field order of MappedBuffers.
    auto& [clipPtr, overlayStagePtr, editsPtr, probePtr, partReqPtr, farMapPtr, farReadPtr, fxTablesPtr, fxTexPtr,
           fxHostPtr, fxXevPtr, bodyReadPtr, cellsReadPtr, fprojReadPtr, luaReadPtr, entReadPtr, rigidHostPtr,
           rigidShapesPtr, hitLiquidPtr, ctrlPtr, ovrPtr, stripPtr] = m;
    // The material count sizes several tables below; both limits on it are checked before any
    // buffer is made.
    const uint64_t M = sz.materials;
    // The kernels read the material records from a uniform buffer of 64 KiB.
    if (M > kMaterialUniformRecords)
        throw std::runtime_error("the material table holds " + std::to_string(M) +
                                 " materials; the kernels' material records hold at most " +
                                 std::to_string(kMaterialUniformRecords));
    if (g.maxUniformRange < kMaterialUniformBytes)
        throw std::runtime_error("the device's uniform buffers hold " + std::to_string(g.maxUniformRange) +
                                 " bytes; the kernels' material records need " +
                                 std::to_string(kMaterialUniformBytes));

    // 1. Cells, reactions, materials, the picture and the staging buffers.
    g.make_buffer(g.cells, kCell4, kSSD, kMemDevice);
    // Sizes are given in 32-bit words, hence the factor 4; zero words still give 16 bytes.
    g.make_buffer(g.reactIndex, at_least_16(sz.react_index_words * 4), kSD, kMemDevice);
    g.make_buffer(g.reactRecords, at_least_16(sz.react_record_words * 4), kSD, kMemDevice);
    // Twelve words per material plus eight: 100 materials take 1,208 words, or 4,832 bytes.
    g.make_buffer(g.mats, at_least_16((M * 12 + 8) * 4), kSD, kMemDevice);
    // Has its full uniform size whatever the material count, and is cleared so that records past
    // the last material read as zero.
    g.make_buffer(g.matRecords, kMaterialUniformBytes, kUseUniform | kUseDst, kMemDevice);
    g.zero_now(g.matRecords, 0, VK_WHOLE_SIZE);
    g.make_buffer(g.outPix, kPictureBytes, kSS, kMemDevice);
    g.make_buffer(g.cellsExt, 2 * kCell4, kSSD, kMemDevice);
    g.make_buffer(g.intent, kCell4, kSD, kMemDevice);
    g.make_buffer(g.work5, 4 * kCell4, kS, kMemDevice);
    // Staging that already exists is kept at its present size. It has to be there before the area
    // pools are uploaded below.
    if (g.staging.buf == VK_NULL_HANDLE) g.make_staging_buffers(staging_bytes(start));
    g.make_buffer(g.readback, kPictureBytes, kUseDst, kMemHost);
    // Each of the three picture copies stays mapped. Cached memory is preferred because the host
    // reads them, and uncached reads are slow.
    for (std::size_t k = 0; k < 3; ++k) {
        g.make_buffer_cached(g.clipBuf[k], kPictureBytes, kUseDst);
        KR_VK(vkMapMemory(g.dev, g.clipBuf[k].mem, 0, VK_WHOLE_SIZE, 0, (void**)&clipPtr[k]));
    }

    // 2. Scroll copies, area pools, material tables, entity atlas and the overlay.
    g.make_buffer(g.cellsPrev, kCell4, kSSD, kMemDevice);
    g.make_buffer(g.cellsExtPrev, 2 * kCell4, kSD, kMemDevice);
    // The order matters: index k also selects the pool's size and its start-up contents.
    GpuBuffer* pools[6] = {&g.areaPool0, &g.areaPool1, &g.areaPool2, &g.areaPool3, &g.areaPool4, &g.areaPool5};
    for (std::size_t k = 0; k < 6; ++k) {
        g.make_buffer(*pools[k], at_least_16(sz.area_pool_words[k] * 4), kSD, kMemDevice);
        // With residency on, the pools are only allocated here and their start-up contents are
        // ignored.
        if (!sz.residency) upload_start(g, *pools[k], start.area_pools[k], "an area pool");
    }
    g.make_buffer(g.matTexels, at_least_16(sz.mat_texel_words * 4), kSD, kMemDevice);
    g.make_buffer(g.matTexIndex, at_least_16(M * 16), kSD, kMemDevice);
    // The fixed 68,736 words keep this above zero even without materials, so it needs no minimum.
    g.make_buffer(g.matTables, (M * 12 + 68736) * 4, kSD, kMemDevice);
    g.make_buffer(g.matWang, at_least_16(M * 8), kSD, kMemDevice);
    // Leaves 12 MiB beyond the atlas words; the atlas itself is uploaded in part 6.
    g.make_buffer(g.entTex, sz.ent_atlas_words * 4 + 12582912, kSD, kMemDevice);
    // The maximum is taken in words and then multiplied, so the buffer is never below 524,288
    // bytes.
    g.make_buffer(g.entInst, std::max<uint64_t>(131072, sz.ent_instance_words) * 4, kSD, kMemDevice);
    g.make_buffer(g.overlay, 14760000, kSD, kMemDevice);
    g.make_buffer(g.overlayStage, 14760000, kUseSrc, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.overlayStage.mem, 0, VK_WHOLE_SIZE, 0, (void**)&overlayStagePtr));

    // 3. Edits and the projectile system.
    g.make_buffer(g.edits, kEditsBytes, kSD, kMemHost);
    // Host memory here is coherent, so writes through the pointer need no explicit flush. The
    // mapping lasts until the memory is freed.
    KR_VK(vkMapMemory(g.dev, g.edits.mem, 0, VK_WHOLE_SIZE, 0, (void**)&editsPtr));
    // Word 0 is the record count, so the queue starts empty.
    std::memset(editsPtr, 0, kEditsBytes);
    g.make_buffer(g.fxTables, 229376, kS, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.fxTables.mem, 0, VK_WHOLE_SIZE, 0, (void**)&fxTablesPtr));
    g.make_buffer(g.fxTex, 4194304, kS, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.fxTex.mem, 0, VK_WHOLE_SIZE, 0, (void**)&fxTexPtr));
    // Zeroed: fx_hand reads the hand pool in it every frame, whether or not a hand was written.
    std::memset(fxTexPtr, 0, 4194304);
    g.make_buffer(g.fxHost, 426016, kS, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.fxHost.mem, 0, VK_WHOLE_SIZE, 0, (void**)&fxHostPtr));
    // Zeroed: its projectile table is copied back every frame, written or not.
    make_zeroed(g, g.fxState, 3956752, kSSD);
    // Also the group counts of proj_step's indirect dispatch. Zeroed: the fx particles' waiting count and
    // claims in it are read from the first frame on.
    make_zeroed(g, g.work63, 8912896, kSD | VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT);
    make_zeroed(g, g.LuaTasks, 540688, kSSD);
    g.make_buffer(g.fxXev, 8208, kSD, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.fxXev.mem, 0, VK_WHOLE_SIZE, 0, (void**)&fxXevPtr));
    // Mapped memory can be cleared directly by the host, without a GPU command; the length must
    // match the size given at creation.
    std::memset(fxXevPtr, 0, 8208);
    // Zeroed: fx_anims draws the effect-animation instances counted in it from the first frame.
    make_zeroed(g, g.fxCtl, 16400, kSD);
    g.make_buffer(g.work39, 65536, kSD, kMemDevice);
    // Also a copy source: every fifth tick it is read back into bodyRead.
    g.make_buffer(g.bodyCells, kCell4, kSSD, kMemDevice);

    // 4. Tiles, render words, kernel space, particles, probes, lights and far blocks.
    const uint64_t tile_floor = sz.residency ? 524288 : 3376;
    // The minimum is in words: 2 MiB with residency, 13,504 bytes without. A larger table
    // overrides either.
    g.make_buffer(g.tileMap, std::max(tile_floor, sz.tile_map_words) * 4, kSD, kMemDevice);
    upload_start(g, g.tileMap, start.tile_map, "tileMap");
    // One word per material and one more, so it is never empty.
    g.make_buffer(g.matRender, (M + 1) * 4, kSD, kMemDevice);
    upload_start(g, g.matRender, start.mat_render, "matRender");
    // A 16-byte header's worth of room comes on top of one word per cell.
    make_zeroed(g, g.work47, 16 + kCell4, kSD);
    make_zeroed(g, g.work48, 16 + kCell4, kSD);
    make_zeroed(g, g.work49, 16515072, kSD);
    g.make_buffer(g.partReq, 49168, kS, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.partReq.mem, 0, VK_WHOLE_SIZE, 0, (void**)&partReqPtr));
    // Zeroed: particle_req takes its count of requests from the first frame on.
    std::memset(partReqPtr, 0, 49168);
    g.make_buffer(g.probe, kProbeBytes, kS, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.probe.mem, 0, VK_WHOLE_SIZE, 0, (void**)&probePtr));
    make_zeroed(g, g.work50, 1192480, kSD);
    g.make_buffer(g.lights, 4112, kSD, kMemDevice);
    g.make_buffer(g.farCells, kFarCellsBytes, kSSD, kMemDevice);
    g.make_buffer(g.farMap, kFarMapBytes, kS, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.farMap.mem, 0, VK_WHOLE_SIZE, 0, (void**)&farMapPtr));
    // Map entries hold slot + 1, so zero everywhere means that no block has a slot yet.
    std::memset(farMapPtr, 0, kFarMapBytes);
    g.make_buffer_cached(g.farRead, kFarCellsBytes, kUseDst);
    KR_VK(vkMapMemory(g.dev, g.farRead.mem, 0, VK_WHOLE_SIZE, 0, (void**)&farReadPtr));
    g.make_buffer(g.work60, kPictureBytes, kSS, kMemDevice);
    g.make_buffer(g.work58, 3686464, kSS, kMemDevice);
    // Also a copy destination: the render recording lists the tiles its lights reach in it.
    g.make_buffer(g.work59, 4 * kCell4, kSD, kMemDevice);
    g.make_buffer(g.work57, 2 * kCell4, kS, kMemDevice);
    // Cleared after creation because no start-up table fills it.
    g.zero_now(g.lights, 0, VK_WHOLE_SIZE);

    // 5. Sky and the per-cell layers.
    // Zeroed first: a run or test without sky pictures draws from zero-sized ones.
    make_zeroed(g, g.sky, at_least_16(sz.sky_words * 4), kSD);
    // Overwrites only as much as the table holds; the rest stays zero.
    upload_start(g, g.sky, start.sky, "sky");
    make_zeroed(g, g.work41, 16793600, kSSD);
    make_zeroed(g, g.cellLayerA, kCell4, kSSD);
    g.make_buffer(g.cellLayerAPrev, kCell4, kSD, kMemDevice);
    make_zeroed(g, g.cellLayerB, kCell4, kSSD);
    g.make_buffer(g.cellLayerBPrev, kCell4, kSD, kMemDevice);

    // 6. Read-backs, sprite layers, cuts, entities, rigid bodies, policies and control.
    // The read-backs start zeroed, so that nothing read before the first copy
    // depends on the driver's fresh memory.
    g.make_buffer_cached(g.cellsRead, 2 * kCell4, kUseDst);
    KR_VK(vkMapMemory(g.dev, g.cellsRead.mem, 0, VK_WHOLE_SIZE, 0, (void**)&cellsReadPtr));
    std::memset(cellsReadPtr, 0, 2 * kCell4);
    g.make_buffer_cached(g.bodyRead, kCell4, kUseDst);
    KR_VK(vkMapMemory(g.dev, g.bodyRead.mem, 0, VK_WHOLE_SIZE, 0, (void**)&bodyReadPtr));
    std::memset(bodyReadPtr, 0, kCell4);
    g.make_buffer(g.entRead, kEntTableBytes, kUseDst, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.entRead.mem, 0, VK_WHOLE_SIZE, 0, (void**)&entReadPtr));
    std::memset(entReadPtr, 0, kEntTableBytes);
    // The size depends on the switch, so creation and the clearing below must both use this
    // variable.
    const uint64_t fproj_read = gpu_switches().part_dump ? kProjectileReadWithEventsBytes : kProjectileTableBytes;
    g.make_buffer_cached(g.fprojRead, fproj_read, kUseDst);
    KR_VK(vkMapMemory(g.dev, g.fprojRead.mem, 0, VK_WHOLE_SIZE, 0, (void**)&fprojReadPtr));
    std::memset(fprojReadPtr, 0, fproj_read);
    // Without this switch neither the buffer nor its mapping exists, so users of luaReadPtr must
    // check the same condition.
    if (gpu_switches().gpu_lua_log) {
        g.make_buffer(g.luaRead, 524288, kUseDst, kMemHost);
        KR_VK(vkMapMemory(g.dev, g.luaRead.mem, 0, VK_WHOLE_SIZE, 0, (void**)&luaReadPtr));
    }
    g.make_buffer(g.spriteLayer0, kCell4, kSD, kMemDevice);
    g.make_buffer(g.spriteLayer1, kCell4, kSD, kMemDevice);
    g.make_buffer(g.spriteLayer2, 1769472, kSD, kMemDevice);
    // Sized for the starting capacity only; the header upload below does not touch the space after
    // its 16 bytes.
    g.make_buffer(g.worldCuts, world_cuts_bytes(kCutsStartCapacity), kSD, kMemDevice);
    // Word 0 starts at 0 and the other three words come from the caller.
    const uint32_t cuts_header[4] = {0, start.world_cuts_header[0], start.world_cuts_header[1],
                                     start.world_cuts_header[2]};
    g.upload(g.worldCuts, 0, cuts_header, sizeof cuts_header);
    // Both entity buffers were created in part 2 with room to spare, so only their front is
    // filled.
    upload_start(g, g.entTex, start.ent_atlas, "entTex");
    upload_start(g, g.entInst, start.ent_instances, "entInst");
    g.make_buffer(g.entAux, at_least_16(sz.ent_aux_words * 4), kSD, kMemDevice);
    upload_start(g, g.entAux, start.ent_aux, "entAux");
    g.make_buffer(g.entConst, 24576, kSD, kMemDevice);
    upload_start(g, g.entConst, start.ent_const, "entConst");
    // 4,096 slots of 464 bytes make 1,900,544 bytes, the same size as entRead, which receives the
    // copy.
    g.make_buffer(g.ents, kEntTableBytes, kSSD, kMemDevice);
    upload_start(g, g.ents, start.ents, "ents");
    g.make_buffer(g.rigidShapes, 4194304, kUseSrc, kMemHost);
    void* sp = nullptr;
    KR_VK(vkMapMemory(g.dev, g.rigidShapes.mem, 0, VK_WHOLE_SIZE, 0, &sp));
    rigidShapesPtr = sp;
    g.make_buffer(g.rigidShapesGpu, 4194304, kSD, kMemDevice);
    // Both a copy source and a destination, with the same size as the device-local rigidBodies.
    g.make_buffer(g.rigidHost, 229392, kUseSrc | kUseDst, kMemHost);
    void* bp = nullptr;
    KR_VK(vkMapMemory(g.dev, g.rigidHost.mem, 0, VK_WHOLE_SIZE, 0, &bp));
    rigidHostPtr = bp;
    g.make_buffer(g.rigidBodies, 229392, kSSD, kMemDevice);
    g.make_buffer(g.rigidBodiesAux, 229392, kS, kMemDevice);
    g.make_buffer(g.hitLiquid, kHitLiquidBytes, kS, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.hitLiquid.mem, 0, VK_WHOLE_SIZE, 0, (void**)&hitLiquidPtr));
    // The start bytes set the length of the copy, so they must not outgrow kHitLiquidBytes.
    const std::vector<uint8_t> policies = hit_liquid_start_bytes();
    std::memcpy(hitLiquidPtr, policies.data(), policies.size());
    g.make_buffer(g.ctrl, kCtrlBytes, kSS, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.ctrl.mem, 0, VK_WHOLE_SIZE, 0, (void**)&ctrlPtr));
    // Copies exactly kCtrlBytes, so the start words must fill the whole block; ctrlR has the same
    // size on the device.
    const auto ctrl_words = ctrl_start_words(start.ctrl);
    std::memcpy(ctrlPtr, ctrl_words.data(), kCtrlBytes);
    g.make_buffer(g.ctrlR, kCtrlBytes, kSD, kMemDevice);

    // 7. HUD overlay words and the scroll strip, then the start-up tables.
    g.make_buffer(g.ovr, kCell4, kS, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.ovr.mem, 0, VK_WHOLE_SIZE, 0, (void**)&ovrPtr));
    // Sets every overlay word to 0xFFFFFFFF, not to zero as in the other cleared buffers.
    std::memset(ovrPtr, 0xFF, kCell4);
    g.make_buffer(g.strip, 102400, kUseDst, kMemHost);
    KR_VK(vkMapMemory(g.dev, g.strip.mem, 0, VK_WHOLE_SIZE, 0, (void**)&stripPtr));
    upload_start(g, g.mats, start.mats, "mats");
    // Only the leading records of the material table go into the uniform buffer. The minimum is
    // needed because first() on a span must not ask for more elements than it has; the limit on M
    // keeps the result within the buffer.
    upload_start(g, g.matRecords, start.mats.first(std::min<size_t>(start.mats.size(), M * kMaterialRecordWords)),
                 "matRecords");
    upload_start(g, g.reactIndex, start.react_index, "reactIndex");
    upload_start(g, g.reactRecords, start.react_records, "reactRecords");
    upload_start(g, g.matTexels, start.mat_texels, "matTexels");
    upload_start(g, g.matTexIndex, start.mat_tex_index, "matTexIndex");
    upload_start(g, g.matTables, start.mat_tables, "matTables");
    upload_start(g, g.matWang, start.mat_wang, "matWang");
    // Without start-up cells the window is cleared, since upload_start would return and leave
    // undefined memory.
    if (start.cells.empty())
        g.zero_now(g.cells, 0, VK_WHOLE_SIZE);
    else
        upload_start(g, g.cells, start.cells, "cells");

    if (gpu_switches().upload_log) {
        std::size_t count = 0;
        // Adds 1 for each buffer that exists; optional ones that were not made are left out, as in
        // the byte total.
        for (GpuBuffer* b : table_buffers(g)) count += b->buf != VK_NULL_HANDLE;
        const uint64_t total = buffer_table_bytes(g);
        std::printf("gpu buffer table: %zu buffers, %llu bytes (%.1f MiB)\n", count,
                    static_cast<unsigned long long>(total), double(total) / 1048576.0);
    }
    return m;
}

// The device must have finished with these buffers before this call, since Vulkan forbids
// destroying them while in use.
void destroy_gpu_buffers(GpuContext& g, MappedBuffers& m) {
    for (GpuBuffer* b : table_buffers(g))
        if (b->buf != VK_NULL_HANDLE) g.destroy_buffer(*b);  // freeing the memory unmaps it
    // The mappings ended with the memory, so the old pointers are dropped here; copies held
    // elsewhere become invalid too.
    m = MappedBuffers{};
}

}  // namespace kr
