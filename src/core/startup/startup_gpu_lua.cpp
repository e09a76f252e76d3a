#include "core/startup/startup_gpu_lua.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "data/wak.h"
#include "gpulua/gpu_lua_program_set.h"
#include "gpulua/spirv_compiler.h"

namespace kr {

std::string read_gpu_lua_source(const Wak& wak, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!wak.read(path, bytes)) throw std::runtime_error("Lua GPU: missing " + path);
    return std::string(bytes.begin(), bytes.end());
}

void report_gpu_lua_refused(const std::string& reason) {
    std::fprintf(stderr, "GPU Lua disabled; using Lua: %s%c", reason.c_str(), '\n');
}

std::vector<uint32_t> start_gpu_lua(const Wak& wak, const std::filesystem::path& program_folder,
                                    std::unique_ptr<GpuLuaProgramSet>& set) {
    const auto start = std::chrono::steady_clock::now();
    try {
        auto built = std::make_unique<GpuLuaProgramSet>(build_gpu_lua_programs([&wak](const std::string& path) {
            return read_gpu_lua_source(wak, path);
        }));
        std::vector<uint32_t> words =
            compile_glsl_to_spirv(built->glsl, (program_folder / kShadercLibraryName).string());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "GPU Lua startup: translated %zu programs / %u instructions / %u registers, compiled %zu SPIR-V bytes in "
            "%.1f ms (native C++, no Python)%c",
            gpu_lua_script_table.size(), built->instruction_count, built->register_count, words.size() * 4, ms, '\n');
        set = std::move(built);
        return words;
    } catch (const std::exception& e) {
        report_gpu_lua_refused(e.what());
        return {};
    }
}

}  // namespace kr
