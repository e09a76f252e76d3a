/*
 * Copies host bytes into GPU buffers by writing them to the staging buffer and recording a copy
 * from there. A single upload larger than staging is split by upload_pieces, while upload_batch
 * lets pack_upload_batch place several small spans side by side so that they share one submit.
 * Both paths check the target range first and reuse staging from byte 0, so one_shot must have
 * finished its copy before the next write.
 */
#include "gpu/uploads.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "gpu/gpu_context.h"
#include "gpu/vk_check.h"

namespace kr {

// The last piece takes the remainder: 20 bytes with a staging size of 8 give {0, 8}, {8, 8}, {16,
// 4}. staging_size must not be 0, or start would never advance.
std::vector<UploadPiece> upload_pieces(uint64_t len, uint64_t staging_size) {
    std::vector<UploadPiece> pieces;
    for (uint64_t start = 0; start < len; start += staging_size)
        pieces.push_back({start, std::min(staging_size, len - start)});
    return pieces;
}

// Fills steps greedily in list order, without looking back for gaps. With a staging size of 10,
// lengths 4, 5, 3, 12 become spans 0 and 1 at offsets 0 and 4, then span 2 at 0, then span 3
// alone.
std::vector<UploadBatchStep> pack_upload_batch(std::span<const UploadSpan> spans, uint64_t staging_size) {
    std::vector<UploadBatchStep> steps;
    UploadBatchStep packing;
    uint64_t fill = 0;
    auto flush = [&] {
        // An empty step must not be pushed, because upload_batch reads an empty packed list as a
        // request to send `alone`.
        if (packing.packed.empty()) return;
        steps.push_back(std::move(packing));
        packing = {};
        fill = 0;
    };
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const uint64_t len = spans[i].len;
        // Vulkan does not allow a copy region of size 0.
        if (len == 0) continue;
        if (len > staging_size) {
            // What is packed so far goes out first, so the steps keep the order of the list.
            flush();
            UploadBatchStep alone;
            alone.alone = i;
            steps.push_back(alone);
            continue;
        }
        if (fill + len > staging_size) flush();
        packing.packed.push_back({i, fill});
        fill += len;
    }
    flush();
    return steps;
}

void check_write_range(const GpuBuffer& dst, uint64_t offset, uint64_t len) {
    if (dst.buf == VK_NULL_HANDLE) throw std::runtime_error("GPU write into a buffer that does not exist");
    // Comparing with the space left avoids an overflow in offset + len: size 100, offset 96 and
    // len 8 fail because 8 > 4.
    if (offset > dst.size || len > dst.size - offset)
        throw std::runtime_error("GPU write of " + std::to_string(len) + " bytes at offset " + std::to_string(offset) +
                                 " exceeds a buffer of " + std::to_string(dst.size) + " bytes");
}

void GpuContext::upload(GpuBuffer& dst, uint64_t offset, const void* src, uint64_t len) {
    check_write_range(dst, offset, len);
    if (len == 0) return;
    if (len > staging.size) {
        // Each piece fits in staging, so the recursion goes only one level deep.
        for (const UploadPiece& piece : upload_pieces(len, staging.size))
            upload(dst, offset + piece.start, static_cast<const uint8_t*>(src) + piece.start, piece.len);
        return;
    }
    VkDevice dev = this->dev;
    const uint64_t bytes = len;
    void* p = nullptr;
    KR_VK(vkMapMemory(dev, staging.mem, 0, bytes, 0, &p));
    std::memcpy(p, src, len);
    vkUnmapMemory(dev, staging.mem);
    one_shot([&](VkCommandBuffer cb) {
        const VkBufferCopy region{0, offset, len};
        vkCmdCopyBuffer(cb, staging.buf, dst.buf, 1, &region);
    });
}

void GpuContext::upload_whole(GpuBuffer& dst, const void* src, uint64_t len) { upload(dst, 0, src, len); }

void GpuContext::upload_batch(std::span<const UploadSpan> spans) {
    // Every span is checked before the first copy, so a bad one throws with no buffer changed.
    for (const UploadSpan& s : spans) check_write_range(*s.dst, s.offset, s.len);
    VkDevice dev = this->dev;
    for (const UploadBatchStep& step : pack_upload_batch(spans, staging.size)) {
        if (step.packed.empty()) {
            const UploadSpan& s = spans[step.alone];
            upload(*s.dst, s.offset, s.src, s.len);
            continue;
        }
        void* p = nullptr;
        KR_VK(vkMapMemory(dev, staging.mem, 0, VK_WHOLE_SIZE, 0, &p));
        for (const UploadBatchStep::Region& r : step.packed)
            std::memcpy(static_cast<uint8_t*>(p) + r.staging_offset, spans[r.span].src, spans[r.span].len);
        vkUnmapMemory(dev, staging.mem);
        one_shot([&](VkCommandBuffer cb) {
            for (const UploadBatchStep::Region& r : step.packed) {
                const UploadSpan& s = spans[r.span];
                const VkBufferCopy region{r.staging_offset, s.offset, s.len};
                vkCmdCopyBuffer(cb, staging.buf, s.dst->buf, 1, &region);
            }
        });
    }
}

}  // namespace kr
