/*
 * Turns the bytecode of a main function into GLSL text: each instruction becomes one case of a
 * switch on krp_ip, run in a loop with a fixed budget. translate_bytecode checks the limits, then
 * lets one RegisterMachine render instruction 1 and up in order. Rendering also fills string_ids
 * and used_globals of the ScriptTranslation, so the globals array and krp_module_init are built
 * after the cases although they stand before them in the result. What cannot be translated throws
 * here, while faults that depend on run-time values become krp_fault calls in the shader.
 */
#include "gpulua/register_machine.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "gpulua/glsl_float_literal.h"
#include "gpulua/gpu_lua_call_ids.h"

namespace kr {

namespace {

constexpr uint32_t kMaxCallSlots = 9;  // B and C count values + 1: eight at most

// Holds references into the translation, which must outlive it and whose instructions must not
// change meanwhile.
class RegisterMachine {
public:
    explicit RegisterMachine(ScriptTranslation& translation)
        : translation_(translation), info_(translation.chunk.info) {}

    std::string instruction_text(uint32_t n) {
        const BytecodeInstruction in = decode_instruction(info_, n);
        // Points at a local of this call, so it is good only until the return. It must be set
        // before any helper runs, because fail() reads the line and opcode name through it.
        instruction_ = &in;
        std::string text;
        switch (in.opcode) {
        case BytecodeOpcode::MOV: text = reg(in.a) + "=" + reg(in.d) + ";"; break;
        case BytecodeOpcode::NOT: text = reg(in.a) + "=krp_bool(!krp_truth(" + reg(in.d) + "));"; break;
        case BytecodeOpcode::UNM: text = reg(in.a) + "=krp_num(-krp_number(" + reg(in.d) + "));"; break;
        case BytecodeOpcode::KSTR:
        case BytecodeOpcode::KSHORT:
        case BytecodeOpcode::KNUM:
        case BytecodeOpcode::KPRI:
            text = reg(in.a) + "=" + literal_value_expression(translation_, info_, in) + ";";
            break;
        case BytecodeOpcode::KNIL:
            // D is the last register, not a count: A=2 and D=4 clear registers 2, 3 and 4.
            for (uint32_t r = in.a; r <= in.d; ++r) text += reg(r) + "=krp_nil();";
            break;
        case BytecodeOpcode::GGET: text = global_text(in); break;
        case BytecodeOpcode::TGETS: {
            const std::string name = string_constant_text(info_, in.c);
            const auto id = math_call_ids().find(name);
            if (id == math_call_ids().end()) fail("unsupported math field '" + name + "'");
            // The field is resolved now, but what register B holds is known only in the shader.
            // Tag 5 is what global_text gives to math, so any other tag faults there; the result
            // is a tag 4 value carrying the call id.
            text = "if(" + reg(in.b) + ".tag!=5u)krp_fault(3u);" + reg(in.a) + "=KrpValue(4u,0.0," +
                   std::to_string(id->second) + "u);";
            break;
        }
        case BytecodeOpcode::CALL: text = call_text(in); break;
        case BytecodeOpcode::JMP:
        case BytecodeOpcode::UCLO: text = "krp_ip=" + std::to_string(jump_target(n, in)) + ";"; break;
        case BytecodeOpcode::RET0:
        case BytecodeOpcode::RET1:
        // Values returned by the script are dropped. The working copy krp_proj must go back to the
        // inout parameter first, since the return leaves krp_execute at once.
        case BytecodeOpcode::RET: text = "projectile=krp_proj;return krp_error;"; break;
        case BytecodeOpcode::LOOP: break;
        case BytecodeOpcode::ISLT:
        case BytecodeOpcode::ISGE:
        case BytecodeOpcode::ISLE:
        case BytecodeOpcode::ISGT: {
            // ISGE and ISGT are the negations of ISLT and ISLE, not comparisons with swapped
            // sides, which would differ for NaN. ISGT with A=1 and D=2 becomes
            // !krp_less(krp_r[1],krp_r[2],true).
            const bool equal = in.opcode == BytecodeOpcode::ISLE || in.opcode == BytecodeOpcode::ISGT;
            const bool negate = in.opcode == BytecodeOpcode::ISGE || in.opcode == BytecodeOpcode::ISGT;
            text = test_text(n, std::string(negate ? "!" : "") + "krp_less(" + reg(in.a) + "," + reg(in.d) + "," +
                                    (equal ? "true" : "false") + ")");
            break;
        }
        case BytecodeOpcode::ISEQV:
        case BytecodeOpcode::ISNEV:
        case BytecodeOpcode::ISEQS:
        case BytecodeOpcode::ISNES:
        case BytecodeOpcode::ISEQN:
        case BytecodeOpcode::ISNEN:
        case BytecodeOpcode::ISEQP:
        case BytecodeOpcode::ISNEP: text = equality_text(n, in); break;
        case BytecodeOpcode::IST:
        case BytecodeOpcode::ISF:
        case BytecodeOpcode::ISTC:
        case BytecodeOpcode::ISFC: {
            const bool when_true = in.opcode == BytecodeOpcode::IST || in.opcode == BytecodeOpcode::ISTC;
            const std::string condition = std::string(when_true ? "" : "!") + "krp_truth(" + reg(in.d) + ")";
            // The copying forms write A only when the test holds. The copy leaves the value in D
            // as it was, so the test below can evaluate the same condition again.
            if (in.opcode == BytecodeOpcode::ISTC || in.opcode == BytecodeOpcode::ISFC)
                text = "if(" + condition + ")" + reg(in.a) + "=" + reg(in.d) + ";";
            text += test_text(n, condition);
            break;
        }
        default: {
            const std::optional<ArithmeticForm> form = arithmetic_form(in.opcode);
            if (!form) fail("unsupported Lua GPU instruction");
            text = arithmetic_text(in, *form);
        }
        }
        // krp_ip moves to n + 1 before the instruction's own text, so a jump can overwrite it and
        // a test can add one more. The braces give each case its own scope; without them the args
        // and result of two calls would clash.
        return "case " + std::to_string(n) + ": {krp_line=" + std::to_string(in.line) +
               "u;krp_ip=" + std::to_string(n + 1) + ";" + text + "break;}\n";
    }

private:
    [[noreturn]] void fail(const std::string& message) const {
        raise_translation_error(translation_, *instruction_, message);
    }

    std::string reg(uint32_t r) const {
        // krp_r is declared with frame_size elements, so this check keeps every register index in
        // the text inside the array.
        if (r >= info_.frame_size) throw std::runtime_error("Lua GPU: register range exceeded");
        return "krp_r[" + std::to_string(r) + "]";
    }

    std::string number(uint32_t k) const { return "krp_num(" + glsl_float_literal(number_constant(info_, k)) + ")"; }

    std::string string_value(uint32_t k) const {
        return "krp_string(" + std::to_string(gpu_lua_string_id(translation_, string_constant_text(info_, k))) + "u)";
    }

    // Names are looked up as host calls first, then math, then library globals, so a library
    // global named like a host call is not reached.
    std::string global_text(const BytecodeInstruction& in) {
        const std::string name = string_constant_text(info_, in.d);
        if (const auto host = host_call_ids().find(name); host != host_call_ids().end())
            return reg(in.a) + "=KrpValue(4u,0.0," + std::to_string(host->second) + "u);";
        if (name == "math") return reg(in.a) + "=KrpValue(5u,0.0,1u);";
        if (translation_.library_globals.count(name) == 0) fail("unsupported global/API '" + name + "'");
        const uint32_t next = static_cast<uint32_t>(translation_.used_globals.size());
        // emplace keeps the slot of a known name and ignores next. Reading a, b, a on an empty map
        // gives slots 0, 1, 0.
        const uint32_t slot = translation_.used_globals.emplace(name, next).first->second;
        return reg(in.a) + "=krp_g[" + std::to_string(slot) + "];";
    }

    // Arguments sit after the called function and the frame slot that two-slot
    // frames keep beside it; results start at the function's register.
    std::string call_text(const BytecodeInstruction& in) {
        // B is the result count plus one and C the argument count plus one. Zero in either stands
        // for a variable number, which the fixed tuples cannot express.
        if (in.b < 1 || in.b > kMaxCallSlots || in.c < 1 || in.c > kMaxCallSlots)
            fail("only fixed calls with up to eight arguments/results are supported");
        std::string text = "KrpTuple args=krp_empty();args.count=" + std::to_string(in.c - 1) + ";";
        // With A=3 and C=3 the function is in register 3, slot 4 belongs to the frame, and the two
        // arguments come from registers 5 and 6.
        for (uint32_t j = 0; j + 1 < in.c; ++j) text += "args.v[" + std::to_string(j) + "]=" + reg(in.a + 2 + j) + ";";
        text += "KrpTuple result=krp_call(" + reg(in.a) + ",args);";
        // The first result replaces the function in register A. B=1 copies nothing, so the results
        // of a call statement are discarded.
        for (uint32_t j = 0; j + 1 < in.b; ++j) text += reg(in.a + j) + "=result.v[" + std::to_string(j) + "];";
        return text;
    }

    int64_t jump_target(uint32_t n, const BytecodeInstruction& in) const {
        // Jumps count from the following instruction: n=10 with a jump of -4 goes to 7. The sum is
        // signed and 64 bits wide so that a target below zero is seen as such; target 0 is the
        // function header, which has no case.
        const int64_t target = int64_t{n} + 1 + in.jump;
        if (target <= 0 || target >= int64_t{info_.instruction_count}) fail("jump target out of range");
        return target;
    }

    // Lua's tests jump when they hold: the JMP that follows is skipped otherwise.
    std::string test_text(uint32_t n, const std::string& condition) const {
        // The bound is tested first because decoding n + 1 past the end would have no instruction
        // to read.
        if (n + 1 >= info_.instruction_count || decode_instruction(info_, n + 1).opcode != BytecodeOpcode::JMP)
            fail("expected conditional jump");
        // krp_ip already points at the JMP. For a test at 5 it is 6 when the condition holds, and
        // 7, past the jump, when it fails.
        return "if(!(" + condition + "))krp_ip++;";
    }

    std::string equality_text(uint32_t n, const BytecodeInstruction& in) {
        std::string right;
        bool negate = false;
        switch (in.opcode) {
        // Each negated opcode sets the flag and falls into its positive twin, so both share the
        // operand lookup; D is a register, a string, a number or a primitive depending on the
        // pair.
        case BytecodeOpcode::ISNEV: negate = true; [[fallthrough]];
        case BytecodeOpcode::ISEQV: right = reg(in.d); break;
        case BytecodeOpcode::ISNES: negate = true; [[fallthrough]];
        case BytecodeOpcode::ISEQS: right = string_value(in.d); break;
        case BytecodeOpcode::ISNEN: negate = true; [[fallthrough]];
        case BytecodeOpcode::ISEQN: right = number(in.d); break;
        case BytecodeOpcode::ISNEP: negate = true; [[fallthrough]];
        case BytecodeOpcode::ISEQP: {
            std::optional<std::string> value = primitive_value_expression(in.d);
            if (!value) fail("invalid primitive");
            right = *value;
            break;
        }
        default: throw std::logic_error("equality_text: not an equality test");
        }
        return test_text(n, std::string(negate ? "!" : "") + "krp_equal(" + reg(in.a) + "," + right + ")");
    }

    std::string arithmetic_text(const BytecodeInstruction& in, const ArithmeticForm& form) const {
        std::string left = reg(in.b);
        std::string right = form.operands == ArithmeticForm::Operands::two_registers ? reg(in.c) : number(in.c);
        // The register is always in B and the constant in C, even when the constant is the left
        // operand. For 2 - x the swap puts the 2 back on the left, which matters for operators
        // that do not commute.
        if (form.operands == ArithmeticForm::Operands::constant_register) std::swap(left, right);
        return reg(in.a) + "=krp_arithmetic(" + std::to_string(form.op) + "," + left + "," + right + ");";
    }

    ScriptTranslation& translation_;
    const PrototypeInfo& info_;
    const BytecodeInstruction* instruction_ = nullptr;
};

}  // namespace

void raise_translation_error(const ScriptTranslation& translation, const BytecodeInstruction& instruction,
                             const std::string& message) {
    throw std::runtime_error(translation.path + ":" + std::to_string(instruction.line) + ": " + message + " (" +
                             instruction.name + ")");
}

std::string translate_bytecode(ScriptTranslation& translation) {
    const PrototypeInfo& info = translation.chunk.info;
    if (info.instruction_count > kRegisterMachineMaxInstructions || info.frame_size > kRegisterMachineMaxRegisters ||
        info.upvalue_count != 0)
        throw std::runtime_error(kLuaGpuTargetLimit);

    RegisterMachine machine(translation);
    std::string cases;
    // Word 0 is the rebuilt function header and gets no case. This loop must finish before
    // used_globals is read below.
    for (uint32_t n = 1; n < info.instruction_count; ++n) cases += machine.instruction_text(n);

    // GLSL has no arrays of length zero, so a script without library globals still gets one
    // element.
    const size_t global_count = std::max<size_t>(1, translation.used_globals.size());
    std::string text = "KrpValue krp_g[" + std::to_string(global_count) + "];\nvoid krp_module_init(){";
    // The map runs in name order, so the slot is written out rather than counted. at() finds every
    // name, because global_text admits only names from library_globals.
    for (const auto& [name, slot] : translation.used_globals)
        text += "krp_g[" + std::to_string(slot) + "]=" + translation.library_globals.at(name) + ";";
    text += "}\n";
    // Every run starts from cleared state, nil globals and registers, and instruction 1. The
    // budget allows 4096 executed instructions, so a script loop that does not end by itself still
    // leaves the shader.
    text +=
        "uvec4 krp_execute(inout FProj projectile,vec3 owner,float owner_id){\n"
        "krp_proj=projectile;krp_owner=owner;krp_owner_id=owner_id;krp_failed=false;krp_loaded=false;"
        "krp_error=uvec4(0u);krp_line=0u;\n"
        "for(int i=0;i<krp_g.length();i++)krp_g[i]=krp_nil();\n"
        "KrpValue krp_r[" +
        std::to_string(info.frame_size) +
        "];\n"
        "for(int i=0;i<krp_r.length();i++)krp_r[i]=krp_nil();int krp_ip=1;\n"
        "for(int budget=0;budget<4096&&!krp_failed;budget++){switch(krp_ip){\n";
    text += cases;
    // A krp_ip without a case raises fault 3. Leaving the loop without a return or a failure means
    // that the budget ran out, which is fault 4; the projectile is copied back on this path too.
    text += "default:krp_fault(3u);break;}}\nif(!krp_failed)krp_fault(4u);projectile=krp_proj;return krp_error;}\n";
    return text;
}

}  // namespace kr
