#pragma once
// The set of GPU Lua programs: six reviewed projectile scripts, each checked
// against the digest of its reviewed text, translated, prefixed with its
// program number and joined with the carried GLSL texts into one compute shader.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kr {

// Reads an archive file's text; throws when the file is missing.
using GpuLuaReader = std::function<std::string(const std::string& path)>;

// One row of the fixed script table; the row's number is the program number.
struct GpuLuaScriptRow {
    uint32_t program = 0;
    std::string_view path;
    bool neighbour = false;  // a projectile does not receive its own field
    uint64_t digest = 0;     // FNV-1a 64 of the reviewed text, carriage returns skipped
};

extern const std::array<GpuLuaScriptRow, 6> gpu_lua_script_table;

// One watched source file.
struct GpuLuaSource {
    std::string path;
    uint64_t expected_hash = 0;  // FNV-1a 64 of the accepted text, carriage returns skipped
    uint64_t fingerprint = 0;    // of the compiled library; 0 for a source without one
    uint64_t accepted_hash = 0;  // the text hash last accepted through the fingerprint

    // Whether the bytes of the file still match; never throws.
    bool matches(std::string_view bytes);
};

struct GpuLuaProgramSet {
    std::string glsl;                   // the complete compute-shader source
    std::string functions;              // the prefixed programs, then the two dispatch functions
    std::vector<GpuLuaSource> sources;  // one per path, in ascending byte order of the path
    uint32_t instruction_count = 0;     // without the header instructions
    uint32_t register_count = 0;        // the largest frame size
};

// FNV-1a 64 of the text with every carriage return skipped.
uint64_t text_hash_without_cr(std::string_view text);

// The program number (1 to 6) of a path that equals a table row exactly, else 0.
uint32_t gpu_lua_script_id(std::string_view path);

// Gives a program's names their program prefix: krp_ -> krp_<n>_ (but
// krp_surface stays), KRP_ -> KRP_<n>_, KrpValue / KrpTuple -> KrpValue<n> / KrpTuple<n>.
std::string prefix_program_names(std::string_view functions, uint32_t program);

// Joins translated programs, each with its program number, into one set:
// prefixed functions, the two dispatch functions, the shader and the merged
// sources. build_gpu_lua_programs joins the six table programs.
GpuLuaProgramSet join_gpu_lua_programs(std::vector<std::pair<uint32_t, GpuLuaProgramSet>> programs);

// One program: compiles `text` as `path`, checks the utilities library, and
// lowers (rows 3 to 6) or translates it into the register machine.
GpuLuaProgramSet translate_gpu_lua_script(const std::string& text, const GpuLuaReader& reader, const std::string& path);

// The whole set; throws a runtime error with the reason on any failure.
GpuLuaProgramSet build_gpu_lua_programs(const GpuLuaReader& reader);

}  // namespace kr
