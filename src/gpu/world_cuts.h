#pragma once
// Vertical world cuts: the host list of cut records and the worldCuts buffer
// (binding 55) that mirrors it, a 16-byte header and 48-byte records.
// kernels/include/world_cuts.glsl holds the same layout for the kernels.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gpu/gpu_write.h"

namespace kr {

struct GpuContext;

struct CutRecord {
    int32_t x = 0;
    int32_t row_begin = 0, row_end = 0;  // rows [begin, end)
    int32_t radius = 0, edge = 0;
    int32_t x_low = 0, y_low = 0, x_high = 0, y_high = 0;  // region near the camera
    uint32_t seed = 0;
    int32_t pad[2] = {};
};

inline constexpr uint64_t kCutsHeaderBytes = 16;
inline constexpr uint32_t kCutsStartCapacity = 64;

static_assert(sizeof(CutRecord) == 48);
static_assert(offsetof(CutRecord, row_begin) == 4 && offsetof(CutRecord, edge) == 16);
static_assert(offsetof(CutRecord, x_low) == 20 && offsetof(CutRecord, y_high) == 32);
static_assert(offsetof(CutRecord, seed) == 36);

constexpr uint64_t world_cuts_bytes(uint32_t capacity) { return kCutsHeaderBytes + uint64_t(capacity) * 48; }

// Header words 1 to 3: templebrick_static << 16 | rock_static, and the two
// arena corners as y << 16 | (x & 0xffff). All zero unless the arena is in use
// and both materials exist (an index below zero).
std::array<uint32_t, 3> world_cuts_header_words(bool arena, int templebrick_static, int rock_static, int32_t x0,
                                                int32_t y0, int32_t x1, int32_t y1);

class WorldCuts {
public:
    explicit WorldCuts(std::array<uint32_t, 3> header = {}) : header_(header) {}

    // Appends a record; writes it and the new count when it fits, else asks
    // for a regrowth.
    void append(GpuWriteContext& w, GpuBuffer& buf, const CutRecord& r);

    bool regrowth_requested() const { return full_; }
    // Serves a set request: waits until no frame can still read the old
    // buffer, drops its pending uploads, doubles the capacity until the list
    // fits, makes the buffer anew with the whole list and rewrites the sets.
    // Returns whether the buffer was rebuilt.
    bool regrow_if_requested(GpuContext& g, std::vector<PendingUpload>& pending);

    // The header and every record, as the buffer holds them.
    std::vector<uint32_t> buffer_words() const;

    const std::vector<CutRecord>& records() const { return list_; }
    uint32_t capacity() const { return capacity_; }

private:
    std::array<uint32_t, 3> header_;
    std::vector<CutRecord> list_;
    uint32_t capacity_ = kCutsStartCapacity;
    bool full_ = false;
};

}  // namespace kr
