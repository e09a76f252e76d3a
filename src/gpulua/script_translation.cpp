/*
 * Renders constants as GLSL value expressions and numbers the strings they use. A string reaches
 * the shader only as its id, so literals and equality tests must take ids from the same
 * ScriptTranslation for equal texts to match.
 */
#include "gpulua/script_translation.h"

#include <cstdint>
#include <stdexcept>

#include "gpulua/glsl_float_literal.h"

namespace kr {

uint32_t gpu_lua_string_id(ScriptTranslation& translation, const std::string& text) {
    // The id is worked out before the insertion and used only for a new text. The first string
    // gets 1, so 0 is never handed out.
    const uint32_t next = static_cast<uint32_t>(translation.string_ids.size()) + 1;
    return translation.string_ids.emplace(text, next).first->second;
}

std::optional<std::string> primitive_value_expression(uint32_t d) {
    switch (d) {
    case 0: return std::string("krp_nil()");
    case 1: return std::string("krp_bool(false)");
    case 2: return std::string("krp_bool(true)");
    default: return std::nullopt;
    }
}

std::string literal_value_expression(ScriptTranslation& translation, const PrototypeInfo& info,
                                     const BytecodeInstruction& instruction) {
    switch (instruction.opcode) {
    case BytecodeOpcode::KSTR:
        return "krp_string(" +
               std::to_string(gpu_lua_string_id(translation, string_constant_text(info, instruction.d))) + "u)";
    // D holds the 16 bits unsigned; the cast restores the sign, so 65535 becomes -1.
    case BytecodeOpcode::KSHORT: return "krp_num(" + glsl_float_literal(static_cast<int16_t>(instruction.d)) + ")";
    case BytecodeOpcode::KNUM: return "krp_num(" + glsl_float_literal(number_constant(info, instruction.d)) + ")";
    case BytecodeOpcode::KPRI: {
        std::optional<std::string> value = primitive_value_expression(instruction.d);
        if (!value) throw std::runtime_error("Lua GPU: unsupported literal");
        return *value;
    }
    default: throw std::logic_error(std::string("literal_value_expression: not a literal: ") + instruction.name);
    }
}

}  // namespace kr
