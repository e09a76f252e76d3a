#pragma once
// Translation of a main function into the GLSL register machine
// `krp_execute` over tagged values (programs 1 and 2).
#include <string>

#include "gpulua/script_translation.h"

namespace kr {

inline constexpr uint32_t kRegisterMachineMaxInstructions = 1024;
inline constexpr uint32_t kRegisterMachineMaxRegisters = 64;
inline constexpr const char* kLuaGpuTargetLimit =
    "Lua GPU: target limit exceeded (1024 instructions, 64 registers, no upvalues)";

// The globals array, krp_module_init and krp_execute. Throws on anything that
// cannot be translated.
std::string translate_bytecode(ScriptTranslation& translation);

// Throws path + ":" + line + ": " + message + " (" + opcode name + ")".
[[noreturn]] void raise_translation_error(const ScriptTranslation& translation, const BytecodeInstruction& instruction,
                                          const std::string& message);

}  // namespace kr
