#pragma once
// The main prototype of a chunk, read from the linked LuaJIT's unstripped dump
// stream (little-endian, two-slot frames). Every length and count of the
// stream is checked; a stream that does not parse is an ABI mismatch.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

inline constexpr const char* kLuaGpuAbiMismatch = "Lua GPU: linked LuaJIT bytecode ABI mismatch";

// Dump header flags of LuaJIT 2.1.
inline constexpr uint32_t kDumpFlagBigEndian = 0x1;
inline constexpr uint32_t kDumpFlagStrip = 0x2;
inline constexpr uint32_t kDumpFlagFfi = 0x4;
inline constexpr uint32_t kDumpFlagTwoSlotFrames = 0x8;

// One collectable constant; only strings keep their bytes.
struct GcConstant {
    enum class Kind : uint8_t { child, table, int64, uint64, complex, string };
    Kind kind = Kind::string;
    std::string bytes;
};

struct PrototypeInfo {
    // Instruction words; word 0 is the function header, which the dump does not
    // carry and which is rebuilt (FUNCV or FUNCF with the frame size in A).
    std::vector<uint32_t> instructions;
    uint32_t instruction_count = 0;  // including instruction 0
    uint32_t frame_size = 0;
    uint32_t upvalue_count = 0;
    uint32_t gc_constant_count = 0;
    uint32_t number_constant_count = 0;
    uint32_t param_count = 0;
    uint32_t flags = 0;  // the prototype's own flag byte
    uint32_t first_line = 0;
    uint32_t line_count = 0;
    // Entry n - 1 is the line offset of instruction n; empty without debug data.
    std::vector<uint32_t> line_map;
    std::vector<double> numbers;
    // Index n is LuaJIT's collectable constant n (the stream holds them in
    // reverse index order).
    std::vector<GcConstant> gc_constants;
};

// Reads the last prototype of an unstripped dump (the main function). Throws
// kLuaGpuAbiMismatch for another layout or a malformed stream.
PrototypeInfo read_prototype_dump(std::string_view dump);

}  // namespace kr
