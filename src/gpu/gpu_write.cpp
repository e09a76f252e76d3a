/*
 * Sends a buffer write straight to the context while the batching flag is false, and otherwise
 * queues it. A queued write holds its own copy of the bytes but only a pointer to the buffer,
 * which must therefore live until the flush. flush_gpu_writes hands the queue over in call order
 * as one batch and then empties it.
 */
#include "gpu/gpu_write.h"

#include <cstdio>

#include "gpu/gpu_context.h"
#include "gpu/gpu_switches.h"

namespace kr {

void gpu_write(GpuWriteContext& w, GpuBuffer& dst, uint64_t offset, const void* src, uint64_t len) {
    if (!*w.batching) {
        w.g->upload(dst, offset, src, len);
        return;
    }
    // Checked before the empty-length return, so a queued write of no bytes has its offset checked
    // too, at the call and not at the flush.
    check_write_range(dst, offset, len);
    if (len == 0) return;
    PendingUpload& p = w.pending->emplace_back();
    p.dst = &dst;
    p.offset = offset;
    p.bytes.assign(static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + len);
}

void gpu_write_ent(GpuWriteContext& w, GpuContext& g, uint32_t slot, uint64_t field_offset, const void* src,
                   uint64_t len) {
    // The slot is widened first so that the product is formed in 64 bits.
    gpu_write(w, g.ents, uint64_t(slot) * kEntRecordBytes + field_offset, src, len);
}

void gpu_write_window_cell(GpuWriteContext& w, uint64_t index, uint32_t word) {
    constexpr uint64_t kCellExtBytes = 8;  // the two companion words of a cell
    const uint8_t zeros[kCellExtBytes] = {};
    // Both offsets are in bytes: index 5 puts the word at 20 and the zeros at 40 to 47.
    gpu_write(w, w.g->cells, index * 4, &word, 4);
    gpu_write(w, w.g->cellsExt, index * kCellExtBytes, zeros, kCellExtBytes);
}

namespace {

const char* upload_label(const GpuContext& g, const GpuBuffer* b) {
    if (b == &g.ents) return "ents";
    if (b == &g.entInst) return "entInst";
    if (b == &g.entTex) return "entTex";
    if (b == &g.fxState) return "fxState";
    return "other";
}

}  // namespace

std::string upload_log_line(const GpuContext& g, const std::vector<PendingUpload>& pending) {
    if (pending.empty()) return {};
    // Each destination buffer once, in the order of its first write.
    struct Entry {
        const GpuBuffer* dst;
        std::size_t bytes = 0;
        int writes = 0;
    };
    std::vector<Entry> entries;
    for (const PendingUpload& p : pending) {
        Entry* e = nullptr;
        for (Entry& x : entries)
            if (x.dst == p.dst) e = &x;
        // e points into the vector, so it is used only until the next emplace_back, which may move
        // the entries.
        if (!e) e = &entries.emplace_back(Entry{p.dst});
        e->bytes += p.bytes.size();
        ++e->writes;
    }
    char buf[128];
    std::snprintf(buf, sizeof buf, "uploads: %zu items", pending.size());
    std::string line = buf;
    for (const Entry& e : entries) {
        std::snprintf(buf, sizeof buf, " | %s %zu bytes x%d", upload_label(g, e.dst), e.bytes, e.writes);
        line += buf;
    }
    line += '\n';
    return line;
}

void flush_gpu_writes(GpuWriteContext& w) {
    std::vector<PendingUpload>& pending = *w.pending;
    std::vector<UploadSpan> spans;
    spans.reserve(pending.size());
    // The spans borrow the queued bytes, so the list may be cleared only after upload_batch has
    // returned.
    for (const PendingUpload& p : pending) spans.push_back({p.dst, p.offset, p.bytes.data(), p.bytes.size()});
    if (gpu_switches().upload_log) {
        const std::string line = upload_log_line(*w.g, pending);
        std::fputs(line.c_str(), stdout);
    }
    w.g->upload_batch(spans);
    pending.clear();
}

}  // namespace kr
