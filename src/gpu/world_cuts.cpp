/*
 * Keeps the full list of cuts on the host and mirrors it to a GPU buffer of limited capacity.
 * append writes straight through while the record fits; past that it only extends the list and
 * raises full_. regrow_if_requested later rebuilds the buffer from the list, so no record is lost
 * in between.
 */
#include "gpu/world_cuts.h"

#include <algorithm>
#include <cstring>

#include "gpu/buffer_table.h"
#include "gpu/gpu_context.h"

namespace kr {

std::array<uint32_t, 3> world_cuts_header_words(bool arena, int templebrick_static, int rock_static, int32_t x0,
                                                int32_t y0, int32_t x1, int32_t y1) {
    if (!arena || templebrick_static < 0 || rock_static < 0) return {};
    auto corner = [](int32_t x, int32_t y) {
        // The mask keeps the sign bits of a negative x out of the upper half: x = -3, y = 5 gives
        // 0x0005fffd.
        return (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xffffu);
    };
    return {(static_cast<uint32_t>(templebrick_static) << 16) | static_cast<uint32_t>(rock_static), corner(x0, y0),
            corner(x1, y1)};
}

void WorldCuts::append(GpuWriteContext& w, GpuBuffer& buf, const CutRecord& r) {
    list_.push_back(r);
    const auto n = static_cast<uint32_t>(list_.size());
    if (n > capacity_) {
        full_ = true;
        return;
    }
    // Record n starts at 16 + (n - 1) * 48, so the third lies at byte 112. The count in word 0
    // follows it.
    gpu_write(w, buf, kCutsHeaderBytes + uint64_t(n - 1) * sizeof(CutRecord), &r, sizeof r);
    gpu_write(w, buf, 0, &n, sizeof n);
}

std::vector<uint32_t> WorldCuts::buffer_words() const {
    std::vector<uint32_t> words(4 + list_.size() * 12);
    words[0] = static_cast<uint32_t>(list_.size());
    std::copy(header_.begin(), header_.end(), words.begin() + 1);
    if (!list_.empty()) std::memcpy(words.data() + 4, list_.data(), list_.size() * sizeof(CutRecord));
    return words;
}

bool WorldCuts::regrow_if_requested(GpuContext& g, std::vector<PendingUpload>& pending) {
    if (!full_) return false;
    full_ = false;
    // Both the simulation and the render of the last frame may still read
    // the old buffer through their sets.
    wait_frames_done(g);
    // The upload below carries the whole list, so queued writes to this buffer are redundant.
    std::erase_if(pending, [&](const PendingUpload& p) { return p.dst == &g.worldCuts; });
    while (capacity_ < list_.size()) capacity_ *= 2;
    g.destroy_buffer(g.worldCuts);
    // With 130 records the capacity goes from 64 to 256, which makes 12304 bytes.
    g.make_buffer(g.worldCuts, world_cuts_bytes(capacity_), kUseStorage | kUseDst, kMemDevice);
    const std::vector<uint32_t> words = buffer_words();
    g.upload_whole(g.worldCuts, words.data(), words.size() * 4);
    // The sets still refer to the destroyed buffer until they are rewritten.
    write_buffer_table_sets(g);
    return true;
}

}  // namespace kr
