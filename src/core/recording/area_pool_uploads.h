#pragma once
// The queued uploads of the pool residency sent to the six GPU area pools.
#include <span>
#include <vector>

#include "gpu/uploads.h"
#include "world/region_streaming.h"

namespace kr {

struct GpuContext;

// The area pool buffer of a pool row (bindings 6, 7, 15, 12, 16, 17).
GpuBuffer& area_pool_buffer(GpuContext& g, int row);
std::vector<UploadSpan> area_upload_spans(GpuContext& g, std::span<const PoolUpload> uploads);
// The sink that flush_area_uploads hands its batch to: one upload_batch.
AreaUploadSink area_pool_sink(GpuContext& g);

}  // namespace kr
