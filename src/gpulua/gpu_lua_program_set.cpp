#include "gpulua/gpu_lua_program_set.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "data/fnv_hash.h"
#include "gpulua/gpu_lua_glsl.h"
#include "gpulua/gpu_lua_strings.h"
#include "gpulua/neighbor_lowering.h"
#include "gpulua/register_machine.h"
#include "gpulua/script_translation.h"

namespace kr {

namespace {

bool lowered_program(uint32_t program) { return program >= 3; }

void sort_by_path(std::vector<GpuLuaSource>& sources) {
    std::sort(sources.begin(), sources.end(),
              [](const GpuLuaSource& x, const GpuLuaSource& y) { return x.path < y.path; });
}

}  // namespace

uint64_t text_hash_without_cr(std::string_view text) {
    uint64_t h = kFnvOffsetBasis;
    for (const char c : text)
        if (c != '\r') h = fnv1a64(&c, 1, h);
    return h;
}

uint32_t gpu_lua_script_id(std::string_view path) {
    for (const GpuLuaScriptRow& row : gpu_lua_script_table)
        if (row.path == path) return row.program;
    return 0;
}

std::string prefix_program_names(std::string_view functions, uint32_t program) {
    const std::string n = std::to_string(program);
    std::string out;
    out.reserve(functions.size() + functions.size() / 8);
    for (size_t i = 0; i < functions.size();) {
        const std::string_view rest = functions.substr(i);
        if (rest.starts_with("krp_surface")) {
            out += "krp_surface";
            i += 11;
        } else if (rest.starts_with("krp_") || rest.starts_with("KRP_")) {
            out.append(rest.substr(0, 4)).append(n).append("_");
            i += 4;
        } else if (rest.starts_with("KrpValue") || rest.starts_with("KrpTuple")) {
            out.append(rest.substr(0, 8)).append(n);
            i += 8;
        } else {
            out += functions[i++];
        }
    }
    return out;
}

GpuLuaProgramSet translate_gpu_lua_script(const std::string& text, const GpuLuaReader& reader,
                                          const std::string& path) {
    ScriptTranslation t;
    t.path = path;
    t.chunk = compile_gpu_lua_chunk(text, path);
    const std::string library = reader(std::string(kUtilitiesPath));
    check_library_fingerprints(t, library);

    GpuLuaProgramSet out;
    if (lowered_program(gpu_lua_script_id(path))) {
        out.functions = lower_neighbor_script(t);
    } else {
        const std::string machine = translate_bytecode(t);
        out.functions = emit_krp_constants(t);
        out.functions.append(gpu_lua_runtime).append(machine);
    }
    out.instruction_count = t.chunk.info.instruction_count - 1;
    out.register_count = t.chunk.info.frame_size;
    out.sources = {{path, text_hash_without_cr(text), 0, 0},
                   {std::string(kUtilitiesPath), text_hash_without_cr(library), t.library_fingerprint, 0}};
    sort_by_path(out.sources);
    return out;
}

GpuLuaProgramSet join_gpu_lua_programs(std::vector<std::pair<uint32_t, GpuLuaProgramSet>> programs) {
    GpuLuaProgramSet set;
    std::map<std::string, GpuLuaSource> sources;
    std::string dispatch, neighbour_dispatch;
    for (auto& [program, p] : programs) {
        const std::string n = std::to_string(program);
        set.functions += prefix_program_names(p.functions, program);
        set.instruction_count += p.instruction_count;
        set.register_count = std::max(set.register_count, p.register_count);
        for (GpuLuaSource& s : p.sources) sources[s.path] = std::move(s);
        dispatch += "case " + n + "u:return krp_" + n + "_execute(p,owner,owner_id);";
        if (program > 2) neighbour_dispatch += "case " + n + "u:return krp_" + n + "_execute(p,owner,1.0);";
    }
    set.functions += "uvec4 krp_dispatch(uint program,inout FProj p,vec3 owner,float owner_id){switch(program){" +
                     dispatch + "default:return uvec4(14u,0u,0u,0u);}}\n";
    set.functions += "uvec4 krp_neighbor_dispatch(uint program,inout FProj p,vec3 owner){switch(program){" +
                     neighbour_dispatch + "default:return uvec4(14u,0u,0u,0u);}}\n";
    set.glsl.append(gpu_lua_prelude).append(gpu_lua_raytrace).append(set.functions).append(gpu_lua_task_kernel);
    for (auto& [path, s] : sources) set.sources.push_back(std::move(s));
    return set;
}

GpuLuaProgramSet build_gpu_lua_programs(const GpuLuaReader& reader) {
    std::vector<std::pair<uint32_t, GpuLuaProgramSet>> programs;
    for (const GpuLuaScriptRow& row : gpu_lua_script_table) {
        const std::string path(row.path);
        std::string text = reader(path);
        if (text_hash_without_cr(text) != row.digest)
            throw std::runtime_error(path + ": modified projectile needs engine binding review");
        if (lowered_program(row.program)) text = canonical_script_text(path, text);
        GpuLuaProgramSet program = translate_gpu_lua_script(text, reader, path);
        for (GpuLuaSource& s : program.sources)
            if (s.path == path) s.expected_hash = row.digest;
        programs.emplace_back(row.program, std::move(program));
    }
    return join_gpu_lua_programs(std::move(programs));
}

bool GpuLuaSource::matches(std::string_view bytes) {
    const uint64_t h = text_hash_without_cr(bytes);
    if (h == expected_hash) return true;
    if (fingerprint == 0) return false;
    if (h == accepted_hash) return true;
    try {
        if (library_fingerprint_of(std::string(bytes)) != fingerprint) return false;
    } catch (const std::exception&) {
        return false;
    }
    accepted_hash = h;
    return true;
}

}  // namespace kr
