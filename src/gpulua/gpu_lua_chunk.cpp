#include "gpulua/gpu_lua_chunk.h"

#include <stdexcept>

namespace kr {

namespace {

constexpr unsigned char kBytecodeEscape = 27;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

}  // namespace

GpuLuaChunk compile_gpu_lua_chunk(std::string_view source, const std::string& chunk_name) {
    GpuLuaChunk chunk;
    chunk.state.reset(luaL_newstate());
    if (!chunk.state) throw std::runtime_error("Lua GPU: cannot allocate parser");
    if (source.size() > kLuaGpuSourceLimit) throw std::runtime_error(chunk_name + ": Lua GPU source limit exceeded");
    if (!source.empty() && static_cast<unsigned char>(source.front()) == kBytecodeEscape)
        throw std::runtime_error(chunk_name + ": Lua source required, bytecode input rejected");
    lua_State* state = chunk.state.get();
    // "@" makes LuaJIT's messages begin with the path, as the engine's other chunks do.
    const std::string lua_chunk_name = "@" + chunk_name;
    if (luaL_loadbufferx(state, source.data(), source.size(), lua_chunk_name.c_str(), "t") != 0) {
        const char* message = lua_tostring(state, -1);
        throw std::runtime_error(message != nullptr ? message : "Lua GPU: cannot compile " + chunk_name);
    }
    if (!read_prototype_header(state, chunk.info)) throw std::runtime_error("Lua GPU: expected Lua prototype");
    return chunk;
}

bool read_prototype_header(lua_State* state, PrototypeInfo& info) {
    if (lua_gettop(state) == 0 || !lua_isfunction(state, -1) || lua_iscfunction(state, -1)) return false;
    std::string dump;
    if (lua_dump(state, append_dump_bytes, &dump) != 0) throw std::runtime_error(kLuaGpuAbiMismatch);
    info = read_prototype_dump(dump);
    return true;
}

BytecodeInstruction decode_instruction(const PrototypeInfo& info, uint32_t n) {
    const uint32_t word = info.instructions.at(n);
    BytecodeInstruction instruction;
    instruction.opcode = supported_opcode(word & 0xff);
    instruction.name = luajit_opcode_name(word & 0xff);
    instruction.a = (word >> 8) & 0xff;
    instruction.c = (word >> 16) & 0xff;
    instruction.b = word >> 24;
    instruction.d = word >> 16;
    instruction.jump = static_cast<int32_t>(instruction.d) - 0x8000;
    instruction.line = instruction_line(info, n);
    return instruction;
}

uint32_t instruction_line(const PrototypeInfo& info, uint32_t n) {
    if (n > 0 && n < info.instruction_count && n - 1 < info.line_map.size())
        return info.first_line + info.line_map[n - 1];
    return info.first_line;
}

double number_constant(const PrototypeInfo& info, uint32_t n) {
    if (n >= info.number_constant_count) throw std::runtime_error("Lua GPU: invalid numeric constant");
    return number_constant_unchecked(info, n);
}

double number_constant_unchecked(const PrototypeInfo& info, uint32_t n) { return info.numbers[n]; }

std::optional<std::string_view> string_constant_bytes(const PrototypeInfo& info, uint32_t n) {
    if (n >= info.gc_constant_count || info.gc_constants[n].kind != GcConstant::Kind::string) return std::nullopt;
    return std::string_view(info.gc_constants[n].bytes);
}

std::string string_constant_text(const PrototypeInfo& info, uint32_t n) {
    const std::optional<std::string_view> bytes = string_constant_bytes(info, n);
    if (!bytes) throw std::runtime_error("Lua GPU: invalid string constant");
    for (const char byte : *bytes)
        if (static_cast<unsigned char>(byte) >= 128) throw std::runtime_error("Lua GPU: ASCII strings required");
    return std::string(*bytes);
}

int dump_prototype(const GpuLuaChunk& chunk, lua_Writer writer, void* data) {
    // The linked lua_dump keeps debug data, so the stripped form comes from
    // string.dump(f, true) of the chunk's own state.
    lua_State* state = chunk.state.get();
    const int top = lua_gettop(state);
    lua_pushcfunction(state, luaopen_string);
    int status = lua_pcall(state, 0, 1, 0);
    if (status == 0) {
        lua_getfield(state, -1, "dump");
        lua_pushvalue(state, top);
        lua_pushboolean(state, 1);
        status = lua_pcall(state, 2, 1, 0);
    }
    if (status == 0) {
        size_t size = 0;
        const char* bytes = lua_tolstring(state, -1, &size);
        status = bytes != nullptr ? writer(state, bytes, size, data) : LUA_ERRRUN;
    }
    lua_settop(state, top);
    return status;
}

int append_dump_bytes(lua_State*, const void* bytes, size_t size, void* data) {
    static_cast<std::string*>(data)->append(static_cast<const char*>(bytes), size);
    return 0;
}

int hash_dump_bytes(lua_State*, const void* bytes, size_t size, void* data) {
    uint64_t& hash = *static_cast<uint64_t*>(data);
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * kFnvPrime;
    return 0;
}

}  // namespace kr
