/*
 * Turns queued pool uploads, whose offsets and sizes count 32-bit words, into byte spans over the
 * six area pool buffers. The sink converts a whole batch this way and sends it with one
 * upload_batch call.
 */
#include "core/recording/area_pool_uploads.h"

#include <stdexcept>
#include <string>

#include "gpu/gpu_context.h"

namespace kr {

GpuBuffer& area_pool_buffer(GpuContext& g, int row) {
    GpuBuffer* pools[kPoolRows] = {&g.areaPool0, &g.areaPool1, &g.areaPool2, &g.areaPool3, &g.areaPool4, &g.areaPool5};
    if (row < 0 || row >= kPoolRows) throw std::out_of_range("no area pool row " + std::to_string(row));
    return *pools[row];
}

std::vector<UploadSpan> area_upload_spans(GpuContext& g, std::span<const PoolUpload> uploads) {
    std::vector<UploadSpan> spans;
    spans.reserve(uploads.size());
    for (const PoolUpload& u : uploads)
        spans.push_back({&area_pool_buffer(g, u.row), uint64_t(u.offset) * 4, u.data, uint64_t(u.words) * 4});
    return spans;
}

AreaUploadSink area_pool_sink(GpuContext& g) {
    // Captures the context by reference, so it must outlive the sink.
    return [&g](std::span<const PoolUpload> uploads) { g.upload_batch(area_upload_spans(g, uploads)); };
}

}  // namespace kr
