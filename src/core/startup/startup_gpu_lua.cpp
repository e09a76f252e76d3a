/*
 * Reads, translates and compiles the archive's scripts on a worker thread, then hands the result
 * to whoever calls take. The worker fills the result members and sets done_ last; take joins the
 * thread before reading them, so they need no lock. A failure on either side leaves programs_ null
 * and the reason in refusal_.
 */
#include "core/startup/startup_gpu_lua.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "data/wak.h"
#include "gpu/buffer_table.h"
#include "gpu/gpu_context.h"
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

GpuLuaBuild::~GpuLuaBuild() {
    if (worker_.joinable()) worker_.join();
    if (kernel_) g_->destroy_kernel(kernel_);
}

void GpuLuaBuild::start(const Wak& wak, GpuContext& g, const std::filesystem::path& program_folder) {
    g_ = &g;
    // The folder is copied into the thread, so the caller's path may go away at once; the archive
    // is held by reference.
    worker_ = std::thread([this, &wak, program_folder] {
        build(wak, program_folder);
        // Also reached after a failed build, because build turns exceptions into refusal_; take
        // then finds the worker finished and reports the reason.
        done_ = true;
    });
}

void GpuLuaBuild::build(const Wak& wak, const std::filesystem::path& program_folder) {
    const auto start = std::chrono::steady_clock::now();
    try {
        auto built = std::make_unique<GpuLuaProgramSet>(build_gpu_lua_programs([&wak](const std::string& path) {
            return read_gpu_lua_source(wak, path);
        }));
        const std::vector<uint32_t> words =
            compile_glsl_to_spirv(built->glsl, (program_folder / kShadercLibraryName).string());
        spirv_bytes_ = words.size() * 4;
        compile_ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        kernel_ = g_->compile_pipeline(words, "gpu_lua");
        // Moved last, so a throw in any step above leaves programs_ null, which is how take
        // recognises a failed build.
        programs_ = std::move(built);
    } catch (const std::exception& e) {
        refusal_ = e.what();
    }
}

std::unique_ptr<GpuLuaProgramSet> GpuLuaBuild::take(bool wait) {
    // A thread that was never started or is already joined is not joinable, so a second take
    // returns none without printing again.
    if (!worker_.joinable() || (!wait && !done_)) return nullptr;
    worker_.join();
    if (programs_) {
        try {
            g_->allocate_kernel_sets(kernel_);
            g_->write_kernel_sets(kernel_, simulation_bindings(*g_), render_bindings(*g_));
        } catch (const std::exception& e) {
            g_->destroy_kernel(kernel_);
            programs_.reset();
            refusal_ = e.what();
        }
    }
    if (!programs_) {
        report_gpu_lua_refused(refusal_);
        return nullptr;
    }
    std::printf(
        "GPU Lua startup: translated %zu programs / %u instructions / %u registers, compiled %zu SPIR-V bytes in "
        "%.1f ms (native C++, no Python)%c",
        gpu_lua_script_table.size(), programs_->instruction_count, programs_->register_count, spirv_bytes_, compile_ms_,
        '\n');
    g_->gpuLua = kernel_;
    // The context holds the pipeline from here on; clearing the handle keeps the destructor from
    // destroying it while in use.
    kernel_ = {};
    return std::move(programs_);
}

}  // namespace kr
