// Chunk compilation and the reading of the linked LuaJIT's dump stream.
#include "gpulua/gpu_lua_chunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gpulua/glsl_float_literal.h"
#include "gpulua/prototype_dump.h"
#include "gpulua_test_chunks.h"

namespace kr {
namespace {

using test::error_of;
using test::first_instruction;

TEST(GpuLuaChunk, SourceLimitIsCheckedBeforeParsing) {
    // A long comment is valid Lua; "@" is not, so only the limit can refuse the
    // longer text before the parser sees it.
    std::string source = "--" + std::string(kLuaGpuSourceLimit - 2, 'x');
    // The limit is inclusive: exactly 1048576 bytes pass and one more is refused.
    ASSERT_EQ(source.size(), 1048576u);
    EXPECT_NO_THROW(compile_gpu_lua_chunk(source, "big.lua"));
    EXPECT_EQ(error_of([&] { compile_gpu_lua_chunk("@" + source, "big.lua"); }),
              "big.lua: Lua GPU source limit exceeded");
}

TEST(GpuLuaChunk, RefusesBytecodeAndPassesLoadErrors) {
    GpuLuaChunk real = compile_gpu_lua_chunk("local a = 1", "a.lua");
    std::string bytecode;
    // dump_prototype returns 0 on success and hands its blocks to the writer, here one that
    // appends them to the string.
    ASSERT_EQ(dump_prototype(real, append_dump_bytes, &bytecode), 0);
    EXPECT_EQ(error_of([&] { compile_gpu_lua_chunk(bytecode, "a.lua"); }),
              "a.lua: Lua source required, bytecode input rejected");
    // The escape byte that opens a LuaJIT dump is enough for the refusal; nothing after it has to
    // be valid.
    EXPECT_EQ(error_of([&] { compile_gpu_lua_chunk("\x1b", "a.lua"); }),
              "a.lua: Lua source required, bytecode input rejected");
    const std::string syntax = error_of([&] { compile_gpu_lua_chunk("local = 1", "s.lua"); });
    // rfind from position 0 is a prefix test. It pins the chunk name and line but leaves the
    // parser's own wording open.
    EXPECT_EQ(syntax.rfind("s.lua:1:", 0), 0u) << syntax;

    GpuLuaChunk empty = compile_gpu_lua_chunk("", "e.lua");
    // Even an empty source has two instructions, the function header at index 0 and the implicit
    // return.
    EXPECT_EQ(empty.info.instruction_count, 2u);
    EXPECT_STREQ(decode_instruction(empty.info, 1).name, "RET0");
}

TEST(GpuLuaChunk, DecodesFieldsAndLines) {
    GpuLuaChunk chunk = compile_gpu_lua_chunk("local a = 5\n\n\nlocal b = a - 300\nreturn b", "l.lua");
    const PrototypeInfo& info = chunk.info;
    ASSERT_EQ(info.instruction_count, 4u);
    // Instruction 0 is the header, on the function's first line (0 for a main chunk).
    const BytecodeInstruction header = decode_instruction(info, 0);
    EXPECT_STREQ(header.name, "FUNCV");
    EXPECT_EQ(header.line, info.first_line);
    // The header's A operand carries the frame size.
    EXPECT_EQ(header.a, info.frame_size);

    const BytecodeInstruction load = decode_instruction(info, 1);
    EXPECT_EQ(load.opcode, BytecodeOpcode::KSHORT);
    EXPECT_EQ(load.a, 0u);
    // KSHORT keeps its small value in the D operand itself, without an entry in the number
    // constants.
    EXPECT_EQ(load.d, 5u);
    EXPECT_EQ(load.line, 1u);
    const BytecodeInstruction sub = decode_instruction(info, 2);
    EXPECT_EQ(sub.opcode, BytecodeOpcode::SUBVN);
    EXPECT_EQ(sub.a, 1u);
    EXPECT_EQ(sub.b, 0u);
    // C is an index into the number constants, and 300 is what is stored there.
    EXPECT_EQ(number_constant(info, sub.c), 300.0);
    EXPECT_EQ(sub.line, 4u);
    EXPECT_EQ(instruction_line(info, 3), 5u);
    EXPECT_STREQ(decode_instruction(info, 3).name, "RET1");

    // Only a Lua function has a prototype.
    lua_State* state = chunk.state.get();
    PrototypeInfo none;
    // The test values go on top of the chunk's function. Once both are popped, the function is on
    // top again and the last read finds the same prototype.
    lua_pushnumber(state, 1);
    EXPECT_FALSE(read_prototype_header(state, none));
    lua_pushcfunction(state, luaopen_string);
    EXPECT_FALSE(read_prototype_header(state, none));
    lua_pop(state, 2);
    EXPECT_TRUE(read_prototype_header(state, none));
    EXPECT_EQ(none.instructions, info.instructions);
}

TEST(GpuLuaChunk, UnsupportedOpcodesKeepTheirNames) {
    GpuLuaChunk chunk = compile_gpu_lua_chunk("local t = {} local n = #t for i = 1, 2 do end", "u.lua");
    for (const char* name : {"TNEW", "LEN", "FORI", "FORL"}) {
        const uint32_t n = first_instruction(chunk.info, name);
        // Index 0 is the function header, so 0 can stand for an opcode that was not found.
        ASSERT_NE(n, 0u) << name;
        EXPECT_EQ(decode_instruction(chunk.info, n).opcode, BytecodeOpcode::unsupported) << name;
    }
    // A jump distance is D less a bias of 0x8000: 0x8003 means 3 forward and 0x7fff means 1 back.
    EXPECT_EQ(decode_instruction(chunk.info, 4).jump,
              static_cast<int32_t>(decode_instruction(chunk.info, 4).d) - 0x8000);
}

TEST(GpuLuaChunk, ReadsEveryConstantKind) {
    // Strings, a child function, a template table with every key kind, 64-bit
    // and complex cdata, and numbers whole and fractional; the main function
    // is the stream's last prototype.
    GpuLuaChunk chunk = compile_gpu_lua_chunk(
        "local s = 'first'\n"
        "local f = function() return s end\n"
        "local t = {1, 2.5, 'x', true, false, k = 'v', [3.25] = 1, [7] = 2}\n"
        "local i, u, c = 1LL, 2ULL, 3i\n"
        "local n = 0.1 + 70000 + -70000 + 2^40 + 1e300\n"
        "return 'second', '\xc3\xa9'",
        "k.lua");
    const PrototypeInfo& info = chunk.info;
    // s is an upvalue of the child function, not of the main one, so reading the child's prototype
    // by mistake would show here.
    EXPECT_EQ(info.upvalue_count, 0u);
    EXPECT_NE(first_instruction(info, "FNEW"), 0u);

    std::vector<std::string> strings;
    int children = 0;
    // String constants are collected and child prototypes counted; template tables and cdata fall
    // through both. The strings 'x', 'k' and 'v' belong to the template table, so they must not
    // appear in the list.
    for (uint32_t k = 0; k < info.gc_constant_count; ++k) {
        if (string_constant_bytes(info, k))
            strings.emplace_back(*string_constant_bytes(info, k));
        else
            children += info.gc_constants[k].kind == GcConstant::Kind::child;
    }
    EXPECT_EQ(children, 1);
    // Index order is the order of first use, whatever order the stream stores them in.
    EXPECT_EQ(strings, (std::vector<std::string>{"first", "second", "\xc3\xa9"}));
    // The D operand of KSTR is an index into the same constant table that the loop above walked.
    const uint32_t first = first_instruction(info, "KSTR");
    EXPECT_EQ(string_constant_text(info, decode_instruction(info, first).d), "first");

    // A non-ASCII string compiles and is refused when read.
    EXPECT_EQ(error_of([&] { string_constant_text(info, info.gc_constant_count - 1); }),
              "Lua GPU: ASCII strings required");
    // The D operand of FNEW is a valid index, but it names a child prototype. A constant of the
    // wrong kind is refused with the same message as an index past the end.
    const uint32_t fnew = first_instruction(info, "FNEW");
    EXPECT_EQ(error_of([&] { string_constant_text(info, decode_instruction(info, fnew).d); }),
              "Lua GPU: invalid string constant");
    EXPECT_EQ(error_of([&] { string_constant_text(info, info.gc_constant_count); }),
              "Lua GPU: invalid string constant");

    // The parser folds the sum; whole numbers travel as integers, others as doubles.
    GpuLuaChunk numbers = compile_gpu_lua_chunk("local a, b, c, d = 0.1, 70000, -70000, 2^40", "n.lua");
    // The comparison is exact, so each value must come through bit for bit. 2^40 is whole but does
    // not fit in 32 bits.
    EXPECT_EQ(numbers.info.numbers, (std::vector<double>{0.1, 70000.0, -70000.0, 1099511627776.0}));
    // Four constants have indexes 0 to 3, so 4 is the first invalid one.
    EXPECT_EQ(error_of([&] { number_constant(numbers.info, 4); }), "Lua GPU: invalid numeric constant");
}

TEST(GpuLuaChunk, FloatLiteralsAreSinglePrecisionBitPatterns) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "uintBitsToFloat(0x3dcccccdu)"},
        {0.0, "uintBitsToFloat(0x0u)"},
        {-0.0, "uintBitsToFloat(0x80000000u)"},
        {1.0, "uintBitsToFloat(0x3f800000u)"},
        {-1.0, "uintBitsToFloat(0xbf800000u)"},
        {1e300, "uintBitsToFloat(0x7f800000u)"},
        {std::numeric_limits<double>::quiet_NaN(), "uintBitsToFloat(0x7fc00000u)"},
    };
    // Comparing text tells -0.0 from 0.0 and lets NaN match, which comparing numbers would not do.
    // 1e300 is beyond single precision and becomes the bit pattern of infinity.
    for (const auto& c : cases) EXPECT_EQ(glsl_float_literal(c.value), c.text) << c.value;
}

TEST(GpuLuaChunk, StrippedDumpAndItsHash) {
    GpuLuaChunk chunk = compile_gpu_lua_chunk("local a = 1\nlocal b = a + 2\nreturn b", "d.lua");
    std::string stripped;
    ASSERT_EQ(dump_prototype(chunk, append_dump_bytes, &stripped), 0);
    ASSERT_GE(stripped.size(), 5u);
    // Byte 4 holds the flags, after three signature bytes and the version.
    EXPECT_NE(static_cast<unsigned char>(stripped[4]) & kDumpFlagStrip, 0u);
    EXPECT_EQ(stripped.find("d.lua"), std::string::npos);
    const PrototypeInfo read = read_prototype_dump(stripped);
    // Stripping drops the chunk name and the line map, but the instructions must stay identical.
    EXPECT_EQ(read.instructions, chunk.info.instructions);
    EXPECT_TRUE(read.line_map.empty());

    // The writer folds every block into FNV-1a 64, block boundaries aside.
    uint64_t expected = 0xcbf29ce484222325ull;
    // FNV-1a xors first and multiplies second. The byte is taken as unsigned because a negative
    // char would be sign-extended and disturb the upper bits.
    for (const unsigned char byte : stripped) expected = (expected ^ byte) * 0x100000001b3ull;
    uint64_t hash = 0xcbf29ce484222325ull;
    ASSERT_EQ(dump_prototype(chunk, hash_dump_bytes, &hash), 0);
    EXPECT_EQ(hash, expected);
    // The running hash is carried in split from one call to the next, so cutting the stream after
    // 3 bytes must give the same result as hashing it whole.
    uint64_t split = 0xcbf29ce484222325ull;
    hash_dump_bytes(nullptr, stripped.data(), 3, &split);
    hash_dump_bytes(nullptr, stripped.data() + 3, stripped.size() - 3, &split);
    EXPECT_EQ(split, expected);
}

TEST(GpuLuaChunk, OtherBytecodeLayoutsAreAbiMismatches) {
    GpuLuaChunk chunk = compile_gpu_lua_chunk("local t = {a = 'b', 1.5}\nreturn 0.25, 'c'", "m.lua");
    const std::string dump = test::unstripped_dump(chunk);
    ASSERT_NO_THROW(read_prototype_dump(dump));
    // The flag has to be set in the real dump, or clearing it in the first case below would change
    // nothing.
    ASSERT_NE(static_cast<unsigned char>(dump[4]) & kDumpFlagTwoSlotFrames, 0u);

    // Works on a copy, so each edited case differs from the valid dump in a single byte.
    const auto edited = [&](size_t at, unsigned char value) {
        std::string copy = dump;
        copy[at] = static_cast<char>(value);
        return copy;
    };
    const unsigned char flags = static_cast<unsigned char>(dump[4]);
    // Header, flags, the chunk name's length and bytes, then the first prototype's length.
    const size_t prototype_length_at = 6 + static_cast<unsigned char>(dump[5]);
    // Lengths in the stream have variable width and take one byte below 128. With fewer than 127
    // bytes in the whole dump, the single byte 0x7f is sure to claim more than is left.
    ASSERT_LT(dump.size(), 127u);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"one-slot frames", edited(4, flags & ~kDumpFlagTwoSlotFrames)},
        {"version 1", edited(3, 1)},
        {"big-endian", edited(4, flags | kDumpFlagBigEndian)},
        {"unknown flag", edited(4, flags | 0x10)},
        {"not a dump", edited(1, 'X')},
        {"trailing byte", dump + '\0'},
        {"prototype longer than the stream", edited(prototype_length_at, 0x7f)},
    };
    // Each kind of damage must end in the same mismatch error, whichever check notices it first.
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(error_of([&] { read_prototype_dump(bytes); }), kLuaGpuAbiMismatch) << name;
    // Every cut of the stream is refused, none reads past its end.
    for (size_t size = 0; size < dump.size(); ++size)
        EXPECT_EQ(error_of([&] { read_prototype_dump(dump.substr(0, size)); }), kLuaGpuAbiMismatch) << size;
}

}  // namespace
}  // namespace kr
