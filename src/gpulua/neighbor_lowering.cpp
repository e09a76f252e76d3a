/*
 * Lowers the bytecode of a canonical script into one GLSL function by running it symbolically.
 * Each register slot records what is known about its value: a GLSL expression, a literal, a
 * string, a function or an entity handle. Computed numbers become new float variables in the
 * output, while the other kinds exist only during lowering and decide which text a call produces.
 * Control flow is limited to early returns, and whatever does not match a supported form throws
 * instead of being approximated.
 */
#include "gpulua/neighbor_lowering.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "gpulua/glsl_float_literal.h"
#include "gpulua/gpu_lua_call_ids.h"
#include "gpulua/gpu_lua_glsl.h"

namespace kr {

namespace {

using Kind = NeighborRegister::Kind;

// NaN compares unequal to every number, so the tests against 1.0 and 2.0 fail for computed values
// without a separate flag.
constexpr double kNotLiteral = std::numeric_limits<double>::quiet_NaN();

NeighborRegister number_register(std::string text, double constant) {
    return NeighborRegister{Kind::number, std::move(text), 0, constant};
}

// Holds the state of a single pass: out_ and the registers are not reset, so each translation
// needs its own instance, and the translation has to outlive it.
class NeighborLowering {
public:
    explicit NeighborLowering(ScriptTranslation& translation)
        : translation_(translation), info_(translation.chunk.info), registers_(info_.frame_size) {}

    std::string body() {
        // lower returns the last instruction it used and the loop then steps past it. A comparison
        // at 9 also consumes its jump at 10, so lowering resumes at 11.
        for (uint32_t n = 1; n < info_.instruction_count; ++n) n = lower(n);
        return out_;
    }

private:
    // Takes the line from in_, so it reports the instruction being lowered, which lower decodes
    // before anything can fail.
    [[noreturn]] void fail(const std::string& message) const {
        throw std::runtime_error(translation_.path + ":" + std::to_string(in_.line) +
                                 ": scalar neighbor lowering: " + message);
    }

    NeighborRegister& reg(uint32_t r) {
        if (r >= registers_.size()) throw std::runtime_error("Lua GPU: register range exceeded");
        return registers_[r];
    }

    // The reference shows the slot's current content; copy it if the slot may be written before
    // its last use.
    const NeighborRegister& number(uint32_t r) {
        const NeighborRegister& value = reg(r);
        if (value.kind != Kind::number) fail("numeric value required");
        return value;
    }

    NeighborRegister constant(uint32_t k) const {
        const double value = number_constant(info_, k);
        return number_register(glsl_float_literal(value), value);
    }

    // Each result gets a new variable instead of assigning to an old one. Instruction 12 writing
    // register 4 declares v12_4, so a register that received an earlier name through MOV keeps its
    // old value when the source slot is overwritten.
    void define_scalar(uint32_t r, const std::string& expression) {
        NeighborRegister& target = reg(r);
        const std::string name = "v" + std::to_string(n_) + "_" + std::to_string(r);
        out_ += "float " + name + "=" + expression + ";\n";
        target = number_register(name, kNotLiteral);
    }

    // Lowers instruction n; returns the last instruction it consumed.
    uint32_t lower(uint32_t n) {
        n_ = n;
        in_ = decode_instruction(info_, n);
        switch (in_.opcode) {
        case BytecodeOpcode::MOV: reg(in_.a) = reg(in_.d); break;
        case BytecodeOpcode::KSHORT: {
            // The operand is a signed 16-bit number: 65535 stands for -1.
            const double value = static_cast<int16_t>(in_.d);
            reg(in_.a) = number_register(glsl_float_literal(value), value);
            break;
        }
        case BytecodeOpcode::KNUM: reg(in_.a) = constant(in_.d); break;
        case BytecodeOpcode::KSTR:
            reg(in_.a) = NeighborRegister{Kind::string, string_constant_text(info_, in_.d), 0, kNotLiteral};
            break;
        case BytecodeOpcode::UNM: define_scalar(in_.a, "(-" + number(in_.d).text + ")"); break;
        case BytecodeOpcode::GGET: global(); break;
        // Only members of math can be read. GGET has marked the table's slot as Kind::math, and
        // the key now turns into a call id that call() dispatches on.
        case BytecodeOpcode::TGETS: {
            const std::string name = string_constant_text(info_, in_.c);
            const auto id = math_call_ids().find(name);
            if (reg(in_.b).kind != Kind::math || id == math_call_ids().end()) fail("unsupported table access");
            reg(in_.a) = NeighborRegister{Kind::function, "", id->second, kNotLiteral};
            break;
        }
        case BytecodeOpcode::CALL: call(); break;
        case BytecodeOpcode::ISLT:
        case BytecodeOpcode::ISGE:
        case BytecodeOpcode::ISLE:
        case BytecodeOpcode::ISGT: return guard(n);
        case BytecodeOpcode::RET0: out_ += "return uvec4(0u);\n"; break;
        default: {
            // The remaining opcodes are either arithmetic or unsupported; in_.name puts the
            // offending one into the message.
            const std::optional<ArithmeticForm> form = arithmetic_form(in_.opcode);
            if (!form) fail(std::string("unsupported instruction ") + in_.name);
            arithmetic(*form);
        }
        }
        return n;
    }

    // A constant operand is a number with its literal as text.
    void arithmetic(const ArithmeticForm& form) {
        using Operands = ArithmeticForm::Operands;
        // kOps below covers forms 0 to 3 and form 5 is handled as a square, so 4 has to be stopped
        // here.
        if (form.op == 4) fail("unreviewed arithmetic");
        // Copies, because the swap below must not exchange the contents of the registers
        // themselves.
        NeighborRegister left = number(in_.b);
        NeighborRegister right = form.operands == Operands::two_registers ? number(in_.c) : constant(in_.c);
        // In this form the constant is the left operand in the source although it is encoded in C:
        // 2-x arrives as x and 2 and has to be swapped, as subtraction and division depend on the
        // order.
        if (form.operands == Operands::constant_register) std::swap(left, right);
        if (form.op == 5) {
            // x^2 becomes (x*x). The test needs a literal exponent; a computed one carries NaN and
            // is refused.
            if (right.constant != 2.0) fail("only square powers are reviewed");
            define_scalar(in_.a, "(" + left.text + "*" + left.text + ")");
            return;
        }
        static constexpr char kOps[] = {'+', '-', '*', '/'};
        define_scalar(in_.a, "(" + left.text + kOps[form.op] + right.text + ")");
    }

    void global() {
        const std::string name = string_constant_text(info_, in_.d);
        if (name == "math") {
            reg(in_.a) = NeighborRegister{Kind::math, "", 0, kNotLiteral};
            return;
        }
        const auto id = host_call_ids().find(name);
        if (id == host_call_ids().end()) fail("unknown global " + name);
        reg(in_.a) = NeighborRegister{Kind::function, "", id->second, kNotLiteral};
    }

    bool is_string(uint32_t r, const char* text) { return reg(r).kind == Kind::string && reg(r).text == text; }

    // Arguments start at A + 2 (two-slot frames); results at A.
    void call() {
        const NeighborRegister function = reg(in_.a);
        // B is the number of results plus one and C the number of arguments plus one. A zero B
        // means an open result count, which has no fixed set of slots to fill.
        if (function.kind != Kind::function || in_.b < 1 || in_.c < 1) fail("fixed native call required");
        const uint32_t id = function.call_id;
        if (id >= 6 && id <= 9) fail("unreviewed native API");
        // Indexed by call id. Id 5, the velocity write, takes four: component, field name, x and
        // y.
        static constexpr uint32_t kArgumentCounts[] = {0, 0, 1, 2, 2, 4, 0, 0, 0, 0, 1, 1, 2, 1, 1, 2};
        if (in_.c - 1 != kArgumentCounts[id]) fail("argument count mismatch");
        const uint32_t arg = in_.a + 2;
        switch (id) {
        case 1: reg(in_.a) = NeighborRegister{Kind::projectile, "", 0, kNotLiteral}; break;
        case 2: {
            const NeighborRegister& handle = reg(arg);
            std::string base;
            // Two handles are known: the projectile itself and the literal 1, which the canonical
            // gravity text uses for the field's source and which reads from owner.
            if (handle.kind == Kind::projectile)
                base = "projectile.a";
            else if (handle.kind == Kind::number && handle.constant == 1.0)
                base = "owner";
            else
                fail("unreviewed entity handle");
            if (in_.b != 3) fail("two transform results required");
            define_scalar(in_.a, base + ".x");
            define_scalar(in_.a + 1, base + ".y");
            break;
        }
        case 3:
            if (reg(arg).kind != Kind::projectile || !is_string(arg + 1, "VelocityComponent"))
                fail("velocity component required");
            reg(in_.a) = NeighborRegister{Kind::velocity_component, "", 0, kNotLiteral};
            break;
        case 4:
        case 5: {
            if (reg(arg).kind != Kind::velocity_component || !is_string(arg + 1, "mVelocity"))
                fail("velocity vector required");
            if (id == 4) {
                if (in_.b != 3) fail("two velocity results required");
                // Reading multiplies by 60 and writing divides by 60, so both have to change
                // together: a stored 2 is seen by the script as 120, and writing 120 stores 2
                // again.
                define_scalar(in_.a, "projectile.a.z*60.0");
                define_scalar(in_.a + 1, "projectile.a.w*60.0");
            } else {
                if (in_.b != 1) fail("write must have no results");
                // This assignment is the generated body's only change to projectile, so a guard
                // that returns before it leaves the projectile as it was.
                out_ += "projectile.a.zw=vec2(" + number(arg + 2).text + "," + number(arg + 3).text + ")/60.0;\n";
            }
            break;
        }
        default: {  // math
            static const char* const kNames[] = {"abs", "sqrt", "krp_scalar_atan", "cos", "sin", "max"};
            if (in_.b != 2) fail("one math result required");
            std::string arguments = number(arg).text;
            if (kArgumentCounts[id] == 2) arguments += "," + number(arg + 1).text;
            // kNames starts at id 10, so id 11 gives sqrt and id 15 gives max with its two
            // arguments.
            define_scalar(in_.a, std::string(kNames[id - 10]) + "(" + arguments + ")");
            break;
        }
        }
    }

    // A comparison whose jump leaves through the final RET0 becomes an early return.
    uint32_t guard(uint32_t n) {
        if (n + 1 >= info_.instruction_count) fail("conditional jump required");
        const BytecodeInstruction jump = decode_instruction(info_, n + 1);
        if (jump.opcode != BytecodeOpcode::JMP) fail("conditional jump required");
        // A jump counts from the instruction after it: a comparison at 7 with a jump of 12 leads
        // to 7+2+12=21. The 64-bit sum keeps a backward jump negative instead of wrapping, so the
        // range test can reject it.
        const int64_t target = int64_t{n} + 2 + jump.jump;
        if (target <= n || target >= int64_t{info_.instruction_count} ||
            decode_instruction(info_, static_cast<uint32_t>(target)).opcode != BytecodeOpcode::RET0)
            fail("only terminal forward guards are reviewed");
        // The four opcodes reduce to < or <=, negated where needed. ISGE becomes !(a<b) and not
        // a>=b, because the two differ when an operand is NaN: Lua takes the jump there.
        const bool equal = in_.opcode == BytecodeOpcode::ISLE || in_.opcode == BytecodeOpcode::ISGT;
        const bool negate = in_.opcode == BytecodeOpcode::ISGE || in_.opcode == BytecodeOpcode::ISGT;
        const std::string condition =
            std::string(negate ? "!" : "") + "(" + number(in_.a).text + (equal ? "<=" : "<") + number(in_.d).text + ")";
        out_ += "if(" + condition + ")return uvec4(0u);\n";
        // The jump is consumed here; lowered by itself it would be an unsupported instruction.
        return n + 1;
    }

    ScriptTranslation& translation_;
    const PrototypeInfo& info_;
    // Sized once from the frame and not resized, so references from reg() stay valid. It is
    // initialised from info_, which therefore has to be declared before it.
    std::vector<NeighborRegister> registers_;
    BytecodeInstruction in_;
    uint32_t n_ = 0;
    std::string out_;
};

}  // namespace

// The krp_scalar_atan text comes first because GLSL needs a function declared before the body
// calls it.
std::string lower_neighbor_script(ScriptTranslation& translation) {
    NeighborLowering lowering(translation);
    const std::string body = lowering.body();
    return std::string(krp_scalar_atan_text) +
           "uvec4 krp_execute(inout FProj projectile,vec3 owner,float owner_id){\n" + body + "}\n";
}

}  // namespace kr
