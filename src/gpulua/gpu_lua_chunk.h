#pragma once
// A script compiled by the linked LuaJIT in a state of its own, and a
// read-only view of its main function: instructions with their lines,
// numeric and string constants, the stripped dump.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gpulua/bytecode_opcodes.h"
#include "gpulua/prototype_dump.h"

namespace kr {

inline constexpr size_t kLuaGpuSourceLimit = 0x100000;

struct LuaStateCloser {
    void operator()(lua_State* state) const { lua_close(state); }
};

// One compiled chunk: the state's stack top holds the compiled main function.
struct GpuLuaChunk {
    std::unique_ptr<lua_State, LuaStateCloser> state;
    PrototypeInfo info;
};

struct BytecodeInstruction {
    BytecodeOpcode opcode = BytecodeOpcode::unsupported;
    const char* name = "";
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    uint32_t d = 0;
    uint32_t line = 0;
    int32_t jump = 0;  // d - 0x8000
};

GpuLuaChunk compile_gpu_lua_chunk(std::string_view source, const std::string& chunk_name);

// Fills `info` from the Lua function on the stack top; false when the top is
// not a Lua function. Throws kLuaGpuAbiMismatch when its dump does not parse.
bool read_prototype_header(lua_State* state, PrototypeInfo& info);

BytecodeInstruction decode_instruction(const PrototypeInfo& info, uint32_t n);
uint32_t instruction_line(const PrototypeInfo& info, uint32_t n);

double number_constant(const PrototypeInfo& info, uint32_t n);
double number_constant_unchecked(const PrototypeInfo& info, uint32_t n);
std::optional<std::string_view> string_constant_bytes(const PrototypeInfo& info, uint32_t n);
std::string string_constant_text(const PrototypeInfo& info, uint32_t n);

// The main function's dump with debug data stripped (string.dump(f, true) in the
// chunk's state), delivered to `writer`; LuaJIT's status, 0 on success.
int dump_prototype(const GpuLuaChunk& chunk, lua_Writer writer, void* data);
// Writers: `data` is a std::string to append to, or the uint64_t running FNV-1a 64.
int append_dump_bytes(lua_State* state, const void* bytes, size_t size, void* data);
int hash_dump_bytes(lua_State* state, const void* bytes, size_t size, void* data);

}  // namespace kr
