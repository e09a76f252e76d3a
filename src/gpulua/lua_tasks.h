#pragma once
// The GPU Lua task buffer (binding 64), in 16-byte entries: one task per
// projectile slot, then the neighbour header and two entries per field.
// glsl/gpu_lua_task_kernel.glsl mirrors these numbers.

#include <cstdint>

namespace kr::lua_tasks {

inline constexpr uint32_t kTaskSlots = 32768;
inline constexpr uint32_t kMaxFields = 512;
inline constexpr uint32_t kHeaderEntry = kTaskSlots;  // (count, frame, 0, 0)
inline constexpr uint32_t kFirstFieldEntry = kHeaderEntry + 1;
inline constexpr uint32_t kEntryBytes = 16;
inline constexpr uint32_t kFieldBytes = 2 * kEntryBytes;                            // data, source
inline constexpr uint32_t kHeaderOffset = kHeaderEntry * kEntryBytes;               // 0x80000
inline constexpr uint32_t kFieldsOffset = kFirstFieldEntry * kEntryBytes;           // 0x80010
inline constexpr uint32_t kBufferBytes = kFieldsOffset + kMaxFields * kFieldBytes;  // 0x84010

// Task state word z.
inline constexpr uint32_t kPending = 1;
inline constexpr uint32_t kTaken = 2;
constexpr uint32_t pending_state(uint32_t program) { return program * 256 + kPending; }

// One neighbour field as the host lists it: data (x, y as float bits, program, 0)
// and source (slot + 1 or 0, serial, 1 when a projectile skips its own field, 0).
struct NeighborField {
    uint32_t data[4] = {};
    uint32_t source[4] = {};
};
static_assert(sizeof(NeighborField) == kFieldBytes);

// Fault codes written by the kernel and the programs.
inline constexpr uint32_t kFaultStale = 13;
inline constexpr uint32_t kFaultNoProgram = 14;

static_assert(kHeaderOffset == 0x80000 && kFieldsOffset == 0x80010 && kBufferBytes == 0x84010);

}  // namespace kr::lua_tasks
