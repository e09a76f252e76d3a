/*
 * Translates between LuaJIT's raw opcode bytes and the dense BytecodeOpcode enum, and sorts
 * arithmetic opcodes by operation and operand kind. kRaw is the single source for both directions:
 * raw_opcode indexes it directly, and supported_opcode uses its inverse, built at compile time.
 * Its entries must therefore stand in exactly the order of the enum, and arithmetic_form relies on
 * that enum's order too.
 */
#include "gpulua/bytecode_opcodes.h"

#include <array>
#include <cstddef>

namespace kr {

namespace {

// LuaJIT 2.1's opcodes in their numeric order.
constexpr std::array<const char*, kLuaJitOpcodeCount> kNames = {
    "ISLT",  "ISGE",   "ISLE",   "ISGT",   "ISEQV", "ISNEV",  "ISEQS",  "ISNES",  "ISEQN",  "ISNEN", "ISEQP",
    "ISNEP", "ISTC",   "ISFC",   "IST",    "ISF",   "ISTYPE", "ISNUM",  "MOV",    "NOT",    "UNM",   "LEN",
    "ADDVN", "SUBVN",  "MULVN",  "DIVVN",  "MODVN", "ADDNV",  "SUBNV",  "MULNV",  "DIVNV",  "MODNV", "ADDVV",
    "SUBVV", "MULVV",  "DIVVV",  "MODVV",  "POW",   "CAT",    "KSTR",   "KCDATA", "KSHORT", "KNUM",  "KPRI",
    "KNIL",  "UGET",   "USETV",  "USETS",  "USETN", "USETP",  "UCLO",   "FNEW",   "TNEW",   "TDUP",  "GGET",
    "GSET",  "TGETV",  "TGETS",  "TGETB",  "TGETR", "TSETV",  "TSETS",  "TSETB",  "TSETM",  "TSETR", "CALLM",
    "CALL",  "CALLMT", "CALLT",  "ITERC",  "ITERN", "VARG",   "ISNEXT", "RETM",   "RET",    "RET0",  "RET1",
    "FORI",  "JFORI",  "FORL",   "IFORL",  "JFORL", "ITERL",  "IITERL", "JITERL", "LOOP",   "ILOOP", "JLOOP",
    "JMP",   "FUNCF",  "IFUNCF", "JFUNCF", "FUNCV", "IFUNCV", "JFUNCV", "FUNCC",  "FUNCCW",
};

// Raw opcode of every supported opcode, in BytecodeOpcode order.
constexpr std::array<uint8_t, static_cast<size_t>(BytecodeOpcode::unsupported)> kRaw = {
    0,  1,  2,  3,  4,  5,  6, 7, 8, 9, 10, 11,  // ISLT .. ISNEP
    12, 13, 14, 15,                              // ISTC .. ISF
    18, 19, 20,                                  // MOV NOT UNM
    22, 23, 24, 25, 26,                          // ADDVN .. MODVN
    27, 28, 29, 30, 31,                          // ADDNV .. MODNV
    32, 33, 34, 35, 36,                          // ADDVV .. MODVV
    37,                                          // POW
    39, 41, 42, 43, 44,                          // KSTR KSHORT KNUM KPRI KNIL
    50, 51, 54, 55, 57,                          // UCLO FNEW GGET GSET TGETS
    66, 74, 75, 76, 85, 88,                      // CALL RET RET0 RET1 LOOP JMP
};

// Inverts kRaw: entry 16 holds 18, so table[18] becomes MOV, while raw 16 (ISTYPE) stays
// unsupported. An opcode added to the enum but not to kRaw would leave a trailing 0 there, and
// that would overwrite the entry of ISLT.
constexpr std::array<BytecodeOpcode, 256> make_supported() {
    std::array<BytecodeOpcode, 256> table{};
    // A zeroed entry would mean ISLT, the enum's first value, so the whole table is set to
    // unsupported first.
    for (auto& op : table) op = BytecodeOpcode::unsupported;
    for (size_t i = 0; i < kRaw.size(); ++i) table[kRaw[i]] = static_cast<BytecodeOpcode>(i);
    return table;
}

constexpr std::array<BytecodeOpcode, 256> kSupported = make_supported();

}  // namespace

const char* luajit_opcode_name(uint32_t raw) { return raw < kNames.size() ? kNames[raw] : "???"; }

BytecodeOpcode supported_opcode(uint32_t raw) { return raw < 256 ? kSupported[raw] : BytecodeOpcode::unsupported; }

// Each form is a run of five neighbours in the order add, sub, mul, div, mod, so the distance from
// the run's first member is the operation. MULNV lies two after ADDNV and gives op 2 with
// constant_register. Opcodes that are not arithmetic give nullopt.
std::optional<ArithmeticForm> arithmetic_form(BytecodeOpcode op) {
    using Operands = ArithmeticForm::Operands;
    const auto offset = [op](BytecodeOpcode first) { return static_cast<int>(op) - static_cast<int>(first); };
    if (op >= BytecodeOpcode::ADDVN && op <= BytecodeOpcode::MODVN)
        return ArithmeticForm{offset(BytecodeOpcode::ADDVN), Operands::register_constant};
    if (op >= BytecodeOpcode::ADDNV && op <= BytecodeOpcode::MODNV)
        return ArithmeticForm{offset(BytecodeOpcode::ADDNV), Operands::constant_register};
    if (op >= BytecodeOpcode::ADDVV && op <= BytecodeOpcode::MODVV)
        return ArithmeticForm{offset(BytecodeOpcode::ADDVV), Operands::two_registers};
    // POW has only one form and stands outside the three runs, so its number is set by hand.
    if (op == BytecodeOpcode::POW) return ArithmeticForm{5, Operands::two_registers};
    return std::nullopt;
}

// `unsupported` equals the size of kRaw, so at() throws std::out_of_range for it.
uint32_t raw_opcode(BytecodeOpcode op) { return kRaw.at(static_cast<size_t>(op)); }

}  // namespace kr
