#pragma once
// Synchronous uploads through the staging buffer: how a write is cut into
// pieces and how a list of writes is packed into as few submits as fit.
#include <cstdint>
#include <span>
#include <vector>

#include "gpu/gpu_buffer.h"

namespace kr {

inline constexpr uint64_t kStagingFrameBytes = 8388608;

// A view of bytes owned elsewhere, to be copied into dst at offset.
struct UploadSpan {
    GpuBuffer* dst = nullptr;
    uint64_t offset = 0;
    const void* src = nullptr;
    uint64_t len = 0;
};

struct UploadPiece {
    uint64_t start = 0;  // offset within the source bytes and the destination range
    uint64_t len = 0;
};

// Consecutive pieces of at most staging_size bytes covering len bytes.
std::vector<UploadPiece> upload_pieces(uint64_t len, uint64_t staging_size);

// One packed submit (regions into staging, in packing order) or one span that
// is too large for staging and goes alone through upload.
struct UploadBatchStep {
    struct Region {
        std::size_t span = 0;  // index into the span list
        uint64_t staging_offset = 0;
    };
    std::vector<Region> packed;  // empty when this step sends `alone`
    std::size_t alone = 0;
};

std::vector<UploadBatchStep> pack_upload_batch(std::span<const UploadSpan> spans, uint64_t staging_size);

// Throws when len bytes at offset do not fit in dst.
void check_write_range(const GpuBuffer& dst, uint64_t offset, uint64_t len);

}  // namespace kr
