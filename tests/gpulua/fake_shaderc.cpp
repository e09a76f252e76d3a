// A stand-in for the native compiler that answers every compile with an
// 18-byte output; built once whole and once without shaderc_result_get_bytes.
#include <shaderc/shaderc.h>

#include <cstddef>

namespace {
// One static object stands behind the compiler, options and result handles, which callers only
// pass back. Its zeroed array is the output of every compile; 18 is not a multiple of 4, so it
// cannot be a whole number of 32-bit SPIR-V words.
struct Fake {
    char bytes[18] = {};
} fake;
}  // namespace

extern "C" {
shaderc_compiler_t shaderc_compiler_initialize() { return reinterpret_cast<shaderc_compiler_t>(&fake); }
// The release functions are empty because the handles point at static storage and nothing was
// allocated.
void shaderc_compiler_release(shaderc_compiler_t) {}
shaderc_compile_options_t shaderc_compile_options_initialize() {
    return reinterpret_cast<shaderc_compile_options_t>(&fake);
}
void shaderc_compile_options_release(shaderc_compile_options_t) {}
void shaderc_compile_options_set_target_env(shaderc_compile_options_t, shaderc_target_env, uint32_t) {}
void shaderc_compile_options_set_optimization_level(shaderc_compile_options_t, shaderc_optimization_level) {}
// The source and options are ignored, so even invalid GLSL is reported as a success.
shaderc_compilation_result_t shaderc_compile_into_spv(const shaderc_compiler_t, const char*, size_t,
                                                      shaderc_shader_kind, const char*, const char*,
                                                      const shaderc_compile_options_t) {
    return reinterpret_cast<shaderc_compilation_result_t>(&fake);
}
void shaderc_result_release(shaderc_compilation_result_t) {}
shaderc_compilation_status shaderc_result_get_compilation_status(const shaderc_compilation_result_t) {
    return shaderc_compilation_status_success;
}
const char* shaderc_result_get_error_message(const shaderc_compilation_result_t) { return ""; }
size_t shaderc_result_get_length(const shaderc_compilation_result_t) { return sizeof fake.bytes; }
#ifndef KR_FAKE_WITHOUT_BYTES
// With the macro defined this symbol is missing while the others still resolve.
const char* shaderc_result_get_bytes(const shaderc_compilation_result_t) { return fake.bytes; }
#endif
}
