/*
 * Compiles GLSL through functions looked up at run time in a shared library that is opened anew
 * for each call. The order is fixed: open the library, resolve every entry point, create the
 * compiler and its options, compile, check the status, then copy the words out. Each failing step
 * throws, and the handles acquired so far are released on the way out.
 */
#include "gpulua/spirv_compiler.h"

#include <shaderc/shaderc.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/dynamic_library.h"

namespace kr {

namespace {

// The compiler's entry points, resolved through the library's handle.
struct ShadercApi {
    // The types come from the declarations in the shaderc header, so calls are checked against its
    // signatures. decltype does not evaluate its operand, so naming a function here creates no
    // link-time reference to it.
    decltype(&shaderc_compiler_initialize) compiler_initialize = nullptr;
    decltype(&shaderc_compiler_release) compiler_release = nullptr;
    decltype(&shaderc_compile_options_initialize) options_initialize = nullptr;
    decltype(&shaderc_compile_options_release) options_release = nullptr;
    decltype(&shaderc_compile_options_set_target_env) set_target_env = nullptr;
    decltype(&shaderc_compile_options_set_optimization_level) set_optimization_level = nullptr;
    decltype(&shaderc_compile_into_spv) compile_into_spv = nullptr;
    decltype(&shaderc_result_release) result_release = nullptr;
    decltype(&shaderc_result_get_compilation_status) get_compilation_status = nullptr;
    decltype(&shaderc_result_get_error_message) get_error_message = nullptr;
    decltype(&shaderc_result_get_length) get_length = nullptr;
    decltype(&shaderc_result_get_bytes) get_bytes = nullptr;
};

// Fn is deduced from the slot, which gives the cast the exact type of that entry point. Throwing
// on the first missing symbol means a returned ShadercApi has no null pointers.
template <typename Fn>
void resolve(const DynamicLibrary& library, const char* name, Fn& slot) {
    slot = reinterpret_cast<Fn>(library.symbol(name));
    if (slot == nullptr) throw std::runtime_error(std::string("Lua GPU: missing compiler symbol ") + name);
}

ShadercApi resolve_shaderc(const DynamicLibrary& library) {
    ShadercApi api;
    resolve(library, "shaderc_compiler_initialize", api.compiler_initialize);
    resolve(library, "shaderc_compiler_release", api.compiler_release);
    resolve(library, "shaderc_compile_options_initialize", api.options_initialize);
    resolve(library, "shaderc_compile_options_release", api.options_release);
    resolve(library, "shaderc_compile_options_set_target_env", api.set_target_env);
    resolve(library, "shaderc_compile_options_set_optimization_level", api.set_optimization_level);
    resolve(library, "shaderc_compile_into_spv", api.compile_into_spv);
    resolve(library, "shaderc_result_release", api.result_release);
    resolve(library, "shaderc_result_get_compilation_status", api.get_compilation_status);
    resolve(library, "shaderc_result_get_error_message", api.get_error_message);
    resolve(library, "shaderc_result_get_length", api.get_length);
    resolve(library, "shaderc_result_get_bytes", api.get_bytes);
    return api;
}

// Vulkan packs a version as major << 22 | minor << 12: 0x400000 for major 1 plus 0x1000 for minor
// 1.
constexpr uint32_t kVulkan11 = 0x401000;
// A SPIR-V module starts with a header of five 4-byte words, so nothing shorter can be one.
constexpr size_t kSpirvHeaderBytes = 20;
// The name the compiler puts into its messages.
constexpr const char* kInputName = "data/scripts/projectiles/grenade_anti_gravity.lua";

}  // namespace

std::vector<uint32_t> compile_glsl_to_spirv(const std::string& glsl, const std::string& library_path) {
    // Declared first so that it is destroyed last: the deleters below are pointers into this
    // library and must run while it is still loaded.
    DynamicLibrary library;
    if (!library.open(library_path, false))
        throw std::runtime_error("Lua GPU: cannot load native compiler " + library_path + " (" + library.error() + ")");
    const ShadercApi api = resolve_shaderc(library);

    // The release function is the deleter, so the handle is freed on every exit, including a
    // throw. A null handle is not passed to it, which lets both allocations be checked together
    // afterwards.
    const std::unique_ptr<shaderc_compiler, decltype(api.compiler_release)> compiler(api.compiler_initialize(),
                                                                                     api.compiler_release);
    const std::unique_ptr<shaderc_compile_options, decltype(api.options_release)> options(api.options_initialize(),
                                                                                          api.options_release);
    if (!compiler || !options) throw std::runtime_error("Lua GPU: native compiler allocation failed");
    api.set_target_env(options.get(), shaderc_target_env_vulkan, kVulkan11);
    api.set_optimization_level(options.get(), shaderc_optimization_level_zero);

    const std::unique_ptr<shaderc_compilation_result, decltype(api.result_release)> result(
        api.compile_into_spv(compiler.get(), glsl.data(), glsl.size(), shaderc_compute_shader, kInputName, "main",
                             options.get()),
        api.result_release);
    if (!result) throw std::runtime_error("Lua GPU: shader compiler returned no result");
    // The message belongs to the result. It is copied into the exception before unwinding releases
    // the result.
    if (api.get_compilation_status(result.get()) != shaderc_compilation_status_success)
        throw std::runtime_error(std::string("Lua GPU GLSL: ") + api.get_error_message(result.get()));

    const size_t length = api.get_length(result.get());
    // The vector holds length / 4 words while the copy takes length bytes. A length of 22 would
    // give 5 words, or 20 bytes, and the copy would write 2 bytes past them.
    if (length % 4 != 0 || length < kSpirvHeaderBytes) throw std::runtime_error("Lua GPU: invalid SPIR-V output");
    std::vector<uint32_t> words(length / 4);
    // The bytes live only as long as the result, so the caller gets its own copy.
    std::memcpy(words.data(), api.get_bytes(result.get()), length);
    return words;
}

}  // namespace kr
