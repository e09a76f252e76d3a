#pragma once
// Start-up step 7: the GPU Lua programs translated from the archive's scripts
// and compiled to SPIR-V with the native compiler beside the program.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kr {

class Wak;
struct GpuLuaProgramSet;

// A watched GPU Lua source from the archive; throws "Lua GPU: missing <path>".
std::string read_gpu_lua_source(const Wak& wak, const std::string& path);

// The program's SPIR-V words, empty when GPU Lua stays off; on success `set`
// holds the program set for the run. Prints the "GPU Lua startup" line, or the
// "GPU Lua disabled" line with the reason on standard error.
std::vector<uint32_t> start_gpu_lua(const Wak& wak, const std::filesystem::path& program_folder,
                                    std::unique_ptr<GpuLuaProgramSet>& set);

// The line for a GPU-Lua pipeline that the driver refused; GPU Lua stays off.
void report_gpu_lua_refused(const std::string& reason);

}  // namespace kr
