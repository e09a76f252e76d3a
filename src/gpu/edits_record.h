#pragma once
// The explosion and cell-edit queue (binding 27): a 16-byte header whose
// word 0 is the record count, then at most 256 records of eight floats.
// kernels/include/edits_record.glsl holds the same layout for the kernels.
#include <cstddef>
#include <cstdint>

namespace kr {

struct EditRecord {
    float x = 0, y = 0;
    float radius = 0;  // horizontal radius for mode 9
    float mode_a = 0;  // flags (5), vertical radius (9), x velocity (3), else 0
    float mode = 0;
    float material = -1;  // -1 for none
    float rate = 0;       // probability or rate
    float mode_b = 0;     // tag bit + 1 (5), particle material + 1 (9), y velocity (3), else 0
};

inline constexpr uint32_t kEditsMaxRecords = 256;
inline constexpr uint64_t kEditsHeaderBytes = 16;
inline constexpr uint64_t kEditsBytes = kEditsHeaderBytes + kEditsMaxRecords * 32;

static_assert(sizeof(EditRecord) == 32);
static_assert(offsetof(EditRecord, x) == 0 && offsetof(EditRecord, radius) == 8);
static_assert(offsetof(EditRecord, mode_a) == 12 && offsetof(EditRecord, mode) == 16);
static_assert(offsetof(EditRecord, material) == 20 && offsetof(EditRecord, rate) == 24);
static_assert(offsetof(EditRecord, mode_b) == 28);
static_assert(kEditsBytes == 8208);

}  // namespace kr
