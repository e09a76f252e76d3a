// Translation of real bytecode into the GLSL register machine.
#include "gpulua/register_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpulua/bytecode_opcodes.h"
#include "gpulua_test_chunks.h"

namespace kr {
namespace {

using test::error_of;
using test::translation_of;

// Two library globals give the register machine values it cannot fold away.
constexpr const char* kTwoValues = "local a, b = LIBG, LIBG\n";

// LIBG holds 2.0 (bits 0x40000000). UNUSED is read by none of the scripts, so ProgramFrame can
// show that it gets no slot in krp_g.
ScriptTranslation with_library(const std::string& source) {
    ScriptTranslation translation = translation_of(source);
    translation.library_globals["LIBG"] = "krp_num(uintBitsToFloat(0x40000000u))";
    translation.library_globals["UNUSED"] = "krp_nil()";
    return translation;
}

// Lets exceptions through, so the refusal tests can wrap it in error_of.
std::string translated(const std::string& source) {
    ScriptTranslation translation = with_library(source);
    return translate_bytecode(translation);
}

// D is the upper half of the instruction word; opcode and A stay. A jump keeps its distance there
// with 0x8000 added, so 0x8000 - 8 means eight back.
void set_d(PrototypeInfo& info, uint32_t n, uint32_t d) {
    info.instructions.at(n) = (info.instructions[n] & 0xffff) | d << 16;
}
// A is the second byte. The value is not masked, so it must stay below 256 or it would run into D.
void set_a(PrototypeInfo& info, uint32_t n, uint32_t a) {
    info.instructions.at(n) = (info.instructions[n] & ~0xff00u) | a << 8;
}
// Only the low byte changes; the new opcode inherits the operands of the old one.
void set_opcode(PrototypeInfo& info, uint32_t n, BytecodeOpcode op) {
    info.instructions.at(n) = (info.instructions[n] & ~0xffu) | raw_opcode(op);
}

// Instruction n becomes `case n`, which first sets krp_ip to n + 1; a jump then overwrites it and
// a comparison may add one more. kTwoValues takes cases 1 and 2 and the first script line, so the
// families built on it start at case 3 with krp_line=2u.
TEST(GpuLuaTranslation, CaseTextsPerOpcodeFamily) {
    // Comparisons hold the inverse of the source condition and, when it fails, step over the jump
    // behind them. In the loop family, a = 1 makes !krp_less(a,3) false, so krp_ip goes from 4 to
    // 5 and the body runs. Case 7 jumps back to 2, and once a is 3 the jump in case 4 is taken and
    // leads to 8, the return.
    const struct {
        const char* family;
        // In the calls family the arguments start two registers above the function, as the one
        // between is the frame slot. The outer f sits in register 1 and reads 3, 4 and 5; the
        // inner call leaves its result in 3, already in place as the first argument.
        std::string source;
        // Each text runs up to its line end, so a case with anything added does not match. In the
        // arithmetic family the first number picks the operator, 0 to 5 for + - * / % ^, and a
        // constant on the left stays on the left: 0.5 - a must not turn into a - 0.5.
        std::vector<std::string> cases;
    } families[] = {
        {"moves and unary",
         std::string(kTwoValues) + "local c = a local d = not a local e = -b",
         {"case 3: {krp_line=2u;krp_ip=4;krp_r[2]=krp_r[0];break;}\n",
          "case 4: {krp_line=2u;krp_ip=5;krp_r[3]=krp_bool(!krp_truth(krp_r[0]));break;}\n",
          "case 5: {krp_line=2u;krp_ip=6;krp_r[4]=krp_num(-krp_number(krp_r[1]));break;}\n"}},
        {"literals",
         "local a, b, c, d = 's', 7, -2, 0.5 local e, f, g = nil, false, true local h, i",
         {"case 1: {krp_line=1u;krp_ip=2;krp_r[0]=krp_string(1u);break;}\n",
          "case 2: {krp_line=1u;krp_ip=3;krp_r[1]=krp_num(uintBitsToFloat(0x40e00000u));break;}\n",
          "case 3: {krp_line=1u;krp_ip=4;krp_r[2]=krp_num(uintBitsToFloat(0xc0000000u));break;}\n",
          "case 4: {krp_line=1u;krp_ip=5;krp_r[3]=krp_num(uintBitsToFloat(0x3f000000u));break;}\n",
          "case 5: {krp_line=1u;krp_ip=6;krp_r[4]=krp_nil();break;}\n",
          "case 6: {krp_line=1u;krp_ip=7;krp_r[5]=krp_bool(false);break;}\n",
          "case 7: {krp_line=1u;krp_ip=8;krp_r[6]=krp_bool(true);break;}\n",
          "case 8: {krp_line=1u;krp_ip=9;krp_r[7]=krp_nil();krp_r[8]=krp_nil();break;}\n",
          "case 9: {krp_line=1u;krp_ip=10;projectile=krp_proj;return krp_error;break;}\n"}},
        {"globals and math fields",
         "local f, m, g = GetUpdatedEntityID, math, LIBG local s = math.sqrt",
         {"case 1: {krp_line=1u;krp_ip=2;krp_r[0]=KrpValue(4u,0.0,1u);break;}\n",
          "case 2: {krp_line=1u;krp_ip=3;krp_r[1]=KrpValue(5u,0.0,1u);break;}\n",
          "case 3: {krp_line=1u;krp_ip=4;krp_r[2]=krp_g[0];break;}\n",
          "case 5: {krp_line=1u;krp_ip=6;if(krp_r[3].tag!=5u)krp_fault(3u);krp_r[3]=KrpValue(4u,0.0,11u);break;}\n"}},
        {"calls: arguments after the frame slot",
         "local f = GetUpdatedEntityID local a, b = f(f(), 1, 'x') f()",
         {"case 4: {krp_line=1u;krp_ip=5;KrpTuple args=krp_empty();args.count=0;KrpTuple "
          "result=krp_call(krp_r[3],args);krp_r[3]=result.v[0];break;}\n",
          "case 7: {krp_line=1u;krp_ip=8;KrpTuple args=krp_empty();args.count=3;args.v[0]=krp_r[3];args.v[1]=krp_r[4];"
          "args.v[2]=krp_r[5];KrpTuple "
          "result=krp_call(krp_r[1],args);krp_r[1]=result.v[0];krp_r[2]=result.v[1];break;}\n",
          "case 9: {krp_line=1u;krp_ip=10;KrpTuple args=krp_empty();args.count=0;KrpTuple "
          "result=krp_call(krp_r[3],args);break;}\n"}},
        {"loops and jumps",
         "local a = 1 while a < 3 do a = a + 1 end",
         {"case 3: {krp_line=1u;krp_ip=4;if(!(!krp_less(krp_r[0],krp_r[1],false)))krp_ip++;break;}\n",
          "case 4: {krp_line=1u;krp_ip=5;krp_ip=8;break;}\n", "case 5: {krp_line=1u;krp_ip=6;break;}\n",
          "case 7: {krp_line=1u;krp_ip=8;krp_ip=2;break;}\n"}},
        {"ordering",
         std::string(kTwoValues) + "if a <= b then a = 1 end if a > b then a = 1 end",
         {"case 3: {krp_line=2u;krp_ip=4;if(!(!krp_less(krp_r[0],krp_r[1],true)))krp_ip++;break;}\n",
          "case 6: {krp_line=2u;krp_ip=7;if(!(!krp_less(krp_r[1],krp_r[0],false)))krp_ip++;break;}\n"}},
        {"equality",
         std::string(kTwoValues) + "if a == b then a = 1 end if a ~= 'x' then a = 1 end if a == 0.5 then a = 1 end "
                                   "if a ~= nil then a = 1 end if b == true then a = 1 end",
         {"case 3: {krp_line=2u;krp_ip=4;if(!(!krp_equal(krp_r[0],krp_r[1])))krp_ip++;break;}\n",
          "case 6: {krp_line=2u;krp_ip=7;if(!(krp_equal(krp_r[0],krp_string(1u))))krp_ip++;break;}\n",
          "case 9: {krp_line=2u;krp_ip=10;if(!(!krp_equal(krp_r[0],krp_num(uintBitsToFloat(0x3f000000u)))))krp_ip++;"
          "break;}\n",
          "case 12: {krp_line=2u;krp_ip=13;if(!(krp_equal(krp_r[0],krp_nil())))krp_ip++;break;}\n",
          "case 15: {krp_line=2u;krp_ip=16;if(!(!krp_equal(krp_r[1],krp_bool(true))))krp_ip++;break;}\n"}},
        {"truth tests",
         std::string(kTwoValues) + "if not a then b = 1 end local c = a or b local d = a and b",
         {"case 3: {krp_line=2u;krp_ip=4;if(!(krp_truth(krp_r[0])))krp_ip++;break;}\n",
          "case 6: {krp_line=2u;krp_ip=7;if(krp_truth(krp_r[0]))krp_r[2]=krp_r[0];if(!(krp_truth(krp_r[0])))krp_ip++;"
          "break;}\n",
          "case 9: {krp_line=2u;krp_ip=10;if(!krp_truth(krp_r[0]))krp_r[3]=krp_r[0];if(!(!krp_truth(krp_r[0])))"
          "krp_ip++;break;}\n"}},
        {"arithmetic",
         std::string(kTwoValues) +
             "local c = a + 0.5 local d = 0.5 - a local e = a * b local f = a / 2 local g = a % b local h = a ^ b "
             "local i = 3 % a",
         {"case 3: {krp_line=2u;krp_ip=4;krp_r[2]=krp_arithmetic(0,krp_r[0],krp_num(uintBitsToFloat(0x3f000000u)));"
          "break;}\n",
          "case 4: {krp_line=2u;krp_ip=5;krp_r[3]=krp_arithmetic(1,krp_num(uintBitsToFloat(0x3f000000u)),krp_r[0]);"
          "break;}\n",
          "case 5: {krp_line=2u;krp_ip=6;krp_r[4]=krp_arithmetic(2,krp_r[0],krp_r[1]);break;}\n",
          "case 6: {krp_line=2u;krp_ip=7;krp_r[5]=krp_arithmetic(3,krp_r[0],krp_num(uintBitsToFloat(0x40000000u)));"
          "break;}\n",
          "case 7: {krp_line=2u;krp_ip=8;krp_r[6]=krp_arithmetic(4,krp_r[0],krp_r[1]);break;}\n",
          "case 8: {krp_line=2u;krp_ip=9;krp_r[7]=krp_arithmetic(5,krp_r[0],krp_r[1]);break;}\n",
          "case 9: {krp_line=2u;krp_ip=10;krp_r[8]=krp_arithmetic(4,krp_num(uintBitsToFloat(0x40400000u)),krp_r[0]);"
          "break;}\n"}},
    };
    for (const auto& family : families) {
        // One translation serves all texts of the family. They are searched independently, so
        // their order in the program is not checked here.
        const std::string program = translated(family.source);
        for (const std::string& text : family.cases)
            EXPECT_NE(program.find(text), std::string::npos) << family.family << ": " << text << "in\n" << program;
    }
}

// The smallest script that reads a global, compared in full. The return in case 2 leaves from
// inside the switch, so the lines after the loop are reached only after a fault or when the 4096
// steps are used up; the projectile is copied back on either way out.
TEST(GpuLuaTranslation, ProgramFrame) {
    // Only the globals the script reads get slots; the frame, the budget loop
    // and the exits around the cases.
    EXPECT_EQ(translated("local a = LIBG"),
              "KrpValue krp_g[1];\nvoid krp_module_init(){krp_g[0]=krp_num(uintBitsToFloat(0x40000000u));}\n"
              "uvec4 krp_execute(inout FProj projectile,vec3 owner,float owner_id){\n"
              "krp_proj=projectile;krp_owner=owner;krp_owner_id=owner_id;krp_failed=false;krp_loaded=false;"
              "krp_error=uvec4(0u);krp_line=0u;\n"
              "for(int i=0;i<krp_g.length();i++)krp_g[i]=krp_nil();\n"
              "KrpValue krp_r[1];\n"
              "for(int i=0;i<krp_r.length();i++)krp_r[i]=krp_nil();int krp_ip=1;\n"
              "for(int budget=0;budget<4096&&!krp_failed;budget++){switch(krp_ip){\n"
              "case 1: {krp_line=1u;krp_ip=2;krp_r[0]=krp_g[0];break;}\n"
              "case 2: {krp_line=1u;krp_ip=3;projectile=krp_proj;return krp_error;break;}\n"
              "default:krp_fault(3u);break;}}\n"
              "if(!krp_failed)krp_fault(4u);projectile=krp_proj;return krp_error;}\n");
    // With no global read the array still has one element, because GLSL has no arrays of length
    // zero, and the init function is empty. rfind from position 0 tests for a prefix.
    const std::string none = translated("local a = 1");
    EXPECT_EQ(none.rfind("KrpValue krp_g[1];\nvoid krp_module_init(){}\n", 0), 0u) << none;

    // Strings keep the ids they already have, new ones take the next.
    ScriptTranslation translation = with_library("local a, b, c = 'x', 'y', 'x'");
    // The script meets x first, yet x gets 2 because y already holds 1; the second x reuses its
    // id.
    translation.string_ids = {{"y", 1}};
    translate_bytecode(translation);
    EXPECT_EQ(translation.string_ids, (std::map<std::string, uint32_t>{{"y", 1}, {"x", 2}}));
}

// Each limit is tried at the last value that passes and at the first that does not: 1024 and 1025
// instructions, 64 and 65 registers.
TEST(GpuLuaTranslation, TargetLimits) {
    // Gives count + 3 instructions: one per assignment, one for the local, the function header and
    // the final return. So 1021 makes 1024.
    const auto assignments = [](int count) {
        std::string source = "local a = 0\n";
        for (int i = 0; i < count; ++i) source += "a = 1\n";
        return source;
    };
    // One statement clears all the locals, so the frame grows with count while the program stays
    // far below the instruction limit.
    const auto locals = [](int count) {
        std::string source = "local v1";
        for (int i = 2; i <= count; ++i) source += ",v" + std::to_string(i);
        return source;
    };
    ScriptTranslation words = with_library(assignments(1021));
    // Proves that the source really sits on the limit; otherwise the call below could pass for a
    // smaller program.
    ASSERT_EQ(words.chunk.info.instruction_count, 1024u);
    EXPECT_NO_THROW(translate_bytecode(words));
    ScriptTranslation registers = with_library(locals(64));
    ASSERT_EQ(registers.chunk.info.frame_size, 64u);
    EXPECT_NO_THROW(translate_bytecode(registers));

    ScriptTranslation too_long = with_library(assignments(1022));
    ScriptTranslation too_wide = with_library(locals(65));
    // Limits are reported by a fixed text without script, line or opcode.
    EXPECT_EQ(error_of([&] { translate_bytecode(too_long); }), kLuaGpuTargetLimit);
    EXPECT_EQ(error_of([&] { translate_bytecode(too_wide); }), kLuaGpuTargetLimit);

    // A main function never has upvalues: the stream is cut after the child
    // prototype, which holds one, so that it is the last prototype read.
    ScriptTranslation upvalue = with_library("local a = 1 local f = function() return a end");
    const std::string dump = test::unstripped_dump(upvalue.chunk);
    // The dump starts with three signature bytes, a version and a flags byte; byte 5 is the length
    // of the chunk name and the name follows. This skips to the first prototype's length.
    size_t at = 6 + static_cast<unsigned char>(dump[5]);
    const size_t child_size = static_cast<unsigned char>(dump[at]);
    // Lengths are stored with seven bits per byte, so below 0x80 the length is a single byte and
    // the cut below can count on that.
    ASSERT_LT(child_size, 0x80u);
    // Child prototypes are written before their parent. The cut keeps the header, the length byte
    // and the child, and the added zero byte ends the list as a full dump would.
    upvalue.chunk.info = read_prototype_dump(dump.substr(0, at + 1 + child_size) + '\0');
    // The one upvalue is `a`, which the inner function captures.
    ASSERT_EQ(upvalue.chunk.info.upvalue_count, 1u);
    EXPECT_EQ(error_of([&] { translate_bytecode(upvalue); }), kLuaGpuTargetLimit);
}

// The instruction stores results + 1 in B and arguments + 1 in C, so eight gives 9 and is the most
// allowed. Zero means an open count, which is refused too. The first call uses the limit on both
// sides at once.
TEST(GpuLuaTranslation, CallsAreFixedWithUpToEightValues) {
    EXPECT_NO_THROW(translated("local a, b, c, d, e, f, g, h = GetUpdatedEntityID(1, 2, 3, 4, 5, 6, 7, 8)"));
    const std::string fixed = "t.lua:1: only fixed calls with up to eight arguments/results are supported (CALL)";
    for (const char* source : {
             "local a, b, c, d, e, f, g, h, i = GetUpdatedEntityID()",  // B = 10
             "GetUpdatedEntityID(GetUpdatedEntityID())",                // B = 0, all results kept
             "GetUpdatedEntityID(1, 2, 3, 4, 5, 6, 7, 8, 9)",           // C = 10
         })
        EXPECT_EQ(error_of([&] { translated(source); }), fixed) << source;
}

// Leading line breaks move the statement down, so the reported line cannot be a constant 1. The
// message about non-ASCII text has neither line nor opcode. LIBG may be read but not assigned.
TEST(GpuLuaTranslation, ErrorsNameLineAndOpcode) {
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"local x = print", "t.lua:1: unsupported global/API 'print' (GGET)"},
        {"\nlocal f = math.floor", "t.lua:2: unsupported math field 'floor' (TGETS)"},
        {"local t = {}", "t.lua:1: unsupported Lua GPU instruction (TNEW)"},
        {"\n\nLIBG = 1", "t.lua:3: unsupported Lua GPU instruction (GSET)"},
        {"local f = function() end", "t.lua:1: unsupported Lua GPU instruction (FNEW)"},
        {"local a = #LIBG", "t.lua:1: unsupported Lua GPU instruction (LEN)"},
        {"for i = 1, 2 do end", "t.lua:1: unsupported Lua GPU instruction (FORI)"},
        {"local s = 'caf\xc3\xa9'", "Lua GPU: ASCII strings required"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of([&] { translated(c.source); }), c.error) << c.source;
}

TEST(GpuLuaTranslation, EditedInstructionsAreRefused) {
    // Real bytecode with one field changed where source cannot go.
    const std::string loop = "local a = 1\nwhile a < 3 do a = a + 1 end\nlocal b = a == nil";
    // Every edit starts from a fresh translation, so the changes do not add up. The result is
    // empty when nothing is thrown.
    const auto error_after = [&](auto&& edit) {
        ScriptTranslation translation = with_library(loop);
        edit(translation.chunk.info);
        return error_of([&] { translate_bytecode(translation); });
    };
    // An unedited copy to check the fixed positions against: the edits below count on the loop
    // test at 3, its exit jump at 4 and the back jump at 7.
    ScriptTranslation reference = with_library(loop);
    const PrototypeInfo& info = reference.chunk.info;
    ASSERT_STREQ(decode_instruction(info, 3).name, "ISGE");
    ASSERT_STREQ(decode_instruction(info, 7).name, "JMP");
    const uint32_t iseqp_at = test::first_instruction(info, "ISEQP");
    const uint32_t kpri = test::first_instruction(info, "KPRI");
    ASSERT_NE(iseqp_at, 0u);
    ASSERT_NE(kpri, 0u);
    // The header at index 0 is counted, so the last valid index is count - 1.
    const uint32_t count = info.instruction_count;

    // The back jump of instruction 7 to instruction 0, and to one past the last.
    EXPECT_EQ(error_after([](PrototypeInfo& i) { set_d(i, 7, 0x8000 - 8); }),
              "t.lua:2: jump target out of range (JMP)");
    // The target is n + 1 + D - 0x8000. For instruction 7 this is 8 + (count - 8) = count, the
    // first index past the end.
    EXPECT_EQ(error_after([&](PrototypeInfo& i) { set_d(i, 7, 0x8000 + count - 8); }),
              "t.lua:2: jump target out of range (JMP)");
    // One less lands on the final return and is accepted, so the upper bound is exact.
    EXPECT_EQ(error_after([&](PrototypeInfo& i) { set_d(i, 7, 0x8000 + count - 9); }), "");  // the last one
    // The error names the comparison in front, not the changed instruction, because the comparison
    // is what needs a jump after it.
    EXPECT_EQ(error_after([](PrototypeInfo& i) { set_opcode(i, 4, BytecodeOpcode::LOOP); }),
              "t.lua:2: expected conditional jump (ISGE)");
    // Primitives are numbered 0 to 2 for nil, false and true, so 3 is the first invalid one. The
    // same value in the KPRI below is refused by a message without a line.
    EXPECT_EQ(error_after([&](PrototypeInfo& i) { set_d(i, iseqp_at, 3); }), "t.lua:3: invalid primitive (ISEQP)");
    EXPECT_EQ(error_after([&](PrototypeInfo& i) { set_d(i, kpri, 3); }), "Lua GPU: unsupported literal");
    // Registers run from 0 to frame_size - 1, so this is the first one outside the frame.
    EXPECT_EQ(error_after([](PrototypeInfo& i) { set_a(i, 1, i.frame_size); }), "Lua GPU: register range exceeded");
    // A comparison in the last place has no instruction behind it at all; it has to give the same
    // error instead of a read past the end.
    EXPECT_EQ(error_after([](PrototypeInfo& i) { set_opcode(i, i.instruction_count - 1, BytecodeOpcode::ISGE); }),
              "t.lua:3: expected conditional jump (ISGE)");
}

}  // namespace
}  // namespace kr
