#pragma once
// The GLSL texts the translator carries, built into the library from the
// files of src/gpulua/glsl (each string holds its file's text exactly).
#include <string_view>

namespace kr {

// Version, work group, push block, records, storage blocks and krp_solid_at.
extern const std::string_view gpu_lua_prelude;
// The forward declaration of krp_solid_at and the ray tracer krp_surface.
extern const std::string_view gpu_lua_raytrace;
// The kernel's main: neighbour fields, periodic programs and tasks.
extern const std::string_view gpu_lua_task_kernel;
// Values, arithmetic, comparisons and calls of the register machine.
extern const std::string_view gpu_lua_runtime;
// The two-argument arctangent of the lowered programs.
extern const std::string_view krp_scalar_atan_text;

}  // namespace kr
