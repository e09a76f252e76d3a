#pragma once
// Writes into GPU buffers outside start-up: synchronous while the engine is
// not batching, otherwise queued and recorded with the frame.
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/entity_table.h"
#include "gpu/gpu_buffer.h"

namespace kr {

struct GpuContext;

struct PendingUpload {
    GpuBuffer* dst = nullptr;
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
};

struct GpuWriteContext {
    const bool* batching = nullptr;  // the engine's batching flag
    GpuContext* g = nullptr;
    std::vector<PendingUpload>* pending = nullptr;
};

void gpu_write(GpuWriteContext& w, GpuBuffer& dst, uint64_t offset, const void* src, uint64_t len);
// One field range of the Ent record of a slot.
void gpu_write_ent(GpuWriteContext& w, GpuContext& g, uint32_t slot, uint64_t field_offset, const void* src,
                   uint64_t len);
// A cell of the device window: its word into cells, its companion words in cellsExt zeroed.
void gpu_write_window_cell(GpuWriteContext& w, uint64_t index, uint32_t word);
// Sends the whole pending list through upload_batch and empties it.
void flush_gpu_writes(GpuWriteContext& w);

// The KR_UPLOADLOG line for a pending list, newline included; empty for an empty list.
std::string upload_log_line(const GpuContext& g, const std::vector<PendingUpload>& pending);

}  // namespace kr
