#pragma once
// The context of translating one script: its chunk and the per-program tables
// of strings and library globals.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "gpulua/gpu_lua_chunk.h"

namespace kr {

struct ScriptTranslation {
    std::string path;  // archive path, the prefix of every error message
    GpuLuaChunk chunk;
    // Ids 1, 2, 3 ... in order of first use.
    std::map<std::string, uint32_t> string_ids;
    // Global name -> GLSL value expression from the utilities library.
    std::map<std::string, std::string> library_globals;
    // Global name -> slot, in order of first use by GGET.
    std::map<std::string, uint32_t> used_globals;
    uint64_t library_fingerprint = 0;
};

// The id of `text`; a new string gets the next id.
uint32_t gpu_lua_string_id(ScriptTranslation& translation, const std::string& text);

// "krp_nil()", "krp_bool(false)" or "krp_bool(true)" for a primitive 0 to 2.
std::optional<std::string> primitive_value_expression(uint32_t d);

// "krp_string(<id>u)", "krp_num(<literal>)", "krp_nil()", "krp_bool(false)" or
// "krp_bool(true)" for a KSTR, KSHORT, KNUM or KPRI instruction of `info`
// (strings get their ids in `translation`). Throws "Lua GPU: unsupported
// literal" for a KPRI above 2 and the constant errors of the chunk.
std::string literal_value_expression(ScriptTranslation& translation, const PrototypeInfo& info,
                                     const BytecodeInstruction& instruction);

}  // namespace kr
