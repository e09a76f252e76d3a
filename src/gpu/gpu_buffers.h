#pragma once
// Creation of the whole buffer table at start-up: every buffer with its
// size, memory kind and usage, in the engine's creation order, filled with
// its start-up contents; the host-visible buffers kept mapped for the run.
#include <array>
#include <cstdint>
#include <span>

#include "gpu/buffer_table.h"
#include "gpu/ctrl_record.h"

namespace kr {

struct GpuContext;

// The pointers of the buffers mapped for the run. luaReadPtr stays null
// without KR_GPU_LUA_LOG.
struct MappedBuffers {
    std::array<void*, 3> clipPtr{};
    void* overlayStagePtr = nullptr;
    void* editsPtr = nullptr;
    void* probePtr = nullptr;
    void* partReqPtr = nullptr;
    void* farMapPtr = nullptr;
    void* farReadPtr = nullptr;
    void* fxTablesPtr = nullptr;
    void* fxTexPtr = nullptr;
    void* fxHostPtr = nullptr;
    void* fxXevPtr = nullptr;
    void* bodyReadPtr = nullptr;
    void* cellsReadPtr = nullptr;
    void* fprojReadPtr = nullptr;
    void* luaReadPtr = nullptr;
    void* entReadPtr = nullptr;
    void* rigidHostPtr = nullptr;
    void* rigidShapesPtr = nullptr;
    void* hitLiquidPtr = nullptr;
    void* ctrlPtr = nullptr;
    void* ovrPtr = nullptr;
    void* stripPtr = nullptr;
};

// What the start-up uploads into the table; an empty span leaves the buffer
// as it was made (zeroed where the table zeroes it). Each span must fit its buffer.
struct BufferStartContents {
    std::span<const uint32_t> cells;  // the window's cells
    std::span<const uint32_t> mats;   // material records and their tail words
    std::span<const uint32_t> react_index, react_records;
    std::span<const uint32_t> mat_texels, mat_tex_index, mat_tables;
    std::span<const float> mat_wang;
    std::span<const uint32_t> mat_render;
    std::array<std::span<const uint32_t>, 6> area_pools;  // start-up tables, used without a residency
    std::span<const uint32_t> tile_map;
    std::span<const uint32_t> sky;
    std::span<const uint32_t> ent_atlas, ent_instances, ent_aux, ent_const;
    std::span<const uint8_t> ents;
    std::array<uint32_t, 3> world_cuts_header{};
    CtrlStart ctrl;
};

// Total bytes asked for by the buffers of the table that exist.
uint64_t buffer_table_bytes(const GpuContext& g);

// Makes the 86 buffers (85 without KR_GPU_LUA_LOG) and fills them. With
// KR_UPLOADLOG set, prints the table's total memory once.
MappedBuffers create_gpu_buffers(GpuContext& g, const BufferTableSizes& sizes, const BufferStartContents& start);

// Unmaps and destroys every buffer of the table (the staging pair included).
void destroy_gpu_buffers(GpuContext& g, MappedBuffers& m);

}  // namespace kr
