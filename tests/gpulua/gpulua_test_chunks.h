#pragma once
// Helpers of the translator tests: real bytecode of the linked LuaJIT, and
// edited copies of its dump stream for what source cannot make.
#include <stdexcept>
#include <string>

#include "gpulua/gpu_lua_chunk.h"
#include "gpulua/script_translation.h"

namespace kr::test {

// The unstripped dump of a chunk's main function, as lua_dump writes it.
inline std::string unstripped_dump(const GpuLuaChunk& chunk) {
    std::string dump;
    lua_pushvalue(chunk.state.get(), -1);
    const int status = lua_dump(chunk.state.get(), append_dump_bytes, &dump);
    lua_pop(chunk.state.get(), 1);
    if (status != 0) throw std::runtime_error("lua_dump failed");
    return dump;
}

inline ScriptTranslation translation_of(const std::string& source, const std::string& path = "t.lua") {
    ScriptTranslation translation;
    translation.path = path;
    translation.chunk = compile_gpu_lua_chunk(source, path);
    return translation;
}

// The message of the exception `body` throws; empty when it throws none.
template <typename Body>
std::string error_of(Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// The number of the first instruction named `name`, or 0.
inline uint32_t first_instruction(const PrototypeInfo& info, const std::string& name) {
    for (uint32_t n = 1; n < info.instruction_count; ++n)
        if (name == decode_instruction(info, n).name) return n;
    return 0;
}

}  // namespace kr::test
