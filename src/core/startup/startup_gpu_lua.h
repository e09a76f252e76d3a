#pragma once
// Start-up step 7, GPU Lua, built off the main thread: translating the
// archive's scripts, compiling their shader with the native compiler beside
// the program and building its pipeline take seconds on a CPU driver, so the
// run does not wait for them. Until the build is taken the scripts run on the
// CPU, as they do with GPU Lua off.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "gpu/kernel.h"

namespace kr {

class Wak;
struct GpuContext;
struct GpuLuaProgramSet;

// A watched GPU Lua source from the archive; throws "Lua GPU: missing <path>".
std::string read_gpu_lua_source(const Wak& wak, const std::string& path);

// The line for GPU Lua that could not be built; it stays off.
void report_gpu_lua_refused(const std::string& reason);

class GpuLuaBuild {
public:
    GpuLuaBuild() = default;
    // Waits for the worker; a pipeline never taken is destroyed.
    ~GpuLuaBuild();
    GpuLuaBuild(const GpuLuaBuild&) = delete;
    GpuLuaBuild& operator=(const GpuLuaBuild&) = delete;

    // Starts the worker over the archive's scripts and the context's device;
    // both must outlive the build.
    void start(const Wak& wak, GpuContext& g, const std::filesystem::path& program_folder);
    // Once the worker is done (with wait, after waiting for it), once per
    // build: prints the "GPU Lua startup" line and returns the program set,
    // with the pipeline in g.gpuLua and its sets written over the buffer
    // table; or prints the "GPU Lua disabled" line with the reason on standard
    // error and returns none. None as well while the worker still runs.
    std::unique_ptr<GpuLuaProgramSet> take(bool wait);

private:
    void build(const Wak& wak, const std::filesystem::path& program_folder);

    std::thread worker_;
    std::atomic<bool> done_{false};
    GpuContext* g_ = nullptr;
    // Written by the worker, read once done_ is set.
    std::unique_ptr<GpuLuaProgramSet> programs_;
    Kernel kernel_;
    std::size_t spirv_bytes_ = 0;
    double compile_ms_ = 0;  // translation and shader compilation, the pipeline aside
    std::string refusal_;
};

}  // namespace kr
