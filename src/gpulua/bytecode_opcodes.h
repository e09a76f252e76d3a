#pragma once
// The opcodes of the linked LuaJIT 2.1: the 97 raw names and the subset the
// translator decodes.
#include <cstdint>
#include <optional>

namespace kr {

// The supported opcodes; every other raw opcode decodes as `unsupported`.
enum class BytecodeOpcode : uint8_t {
    ISLT,
    ISGE,
    ISLE,
    ISGT,
    ISEQV,
    ISNEV,
    ISEQS,
    ISNES,
    ISEQN,
    ISNEN,
    ISEQP,
    ISNEP,
    ISTC,
    ISFC,
    IST,
    ISF,
    MOV,
    NOT,
    UNM,
    ADDVN,
    SUBVN,
    MULVN,
    DIVVN,
    MODVN,
    ADDNV,
    SUBNV,
    MULNV,
    DIVNV,
    MODNV,
    ADDVV,
    SUBVV,
    MULVV,
    DIVVV,
    MODVV,
    POW,
    KSTR,
    KSHORT,
    KNUM,
    KPRI,
    KNIL,
    UCLO,
    FNEW,
    GGET,
    GSET,
    TGETS,
    CALL,
    RET,
    RET0,
    RET1,
    LOOP,
    JMP,
    unsupported,
};

inline constexpr uint32_t kLuaJitOpcodeCount = 97;

// LuaJIT's name of a raw opcode byte ("ISLT" to "FUNCCW"); "???" past the last.
const char* luajit_opcode_name(uint32_t raw);
// The supported opcode of a raw opcode byte, or `unsupported`.
BytecodeOpcode supported_opcode(uint32_t raw);
// An arithmetic opcode: ADD, SUB, MUL, DIV, MOD in the VN, NV and VV forms, or POW.
struct ArithmeticForm {
    enum class Operands : uint8_t {
        register_constant,  // VN: register B, numeric constant C
        constant_register,  // NV: numeric constant C, register B
        two_registers,      // VV and POW: registers B and C
    };
    int op = 0;  // 0 add, 1 sub, 2 mul, 3 div, 4 mod, 5 pow
    Operands operands = Operands::two_registers;
};
std::optional<ArithmeticForm> arithmetic_form(BytecodeOpcode op);

// The raw opcode byte of a supported opcode.
uint32_t raw_opcode(BytecodeOpcode op);

}  // namespace kr
