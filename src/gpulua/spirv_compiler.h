#pragma once
// GLSL to SPIR-V through the native shaderc library, loaded for one compile
// by its full path and unloaded again.

#include <cstdint>
#include <string>
#include <vector>

namespace kr {

// The file name of the native compiler beside the program.
inline constexpr const char* kShadercLibraryName = "libshaderc_shared.so";

// Compiles a compute shader; throws a runtime error with the reason.
std::vector<uint32_t> compile_glsl_to_spirv(const std::string& glsl, const std::string& library_path);

}  // namespace kr
