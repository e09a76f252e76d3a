// The counted pattern functions answer as the library's own: each call of a
// table runs with both, results and error texts compared.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "lua/string_patterns.h"

namespace kr {
namespace {

// Runs `code` (which calls F, one of the four functions) with F bound to the
// library's own function and then to the counted one, and gives both answers
// as text.
struct BothMatchers {
    // The state is opened by this initialiser, so it exists before the constructor body loads the
    // libraries into it.
    lua_State* L = luaL_newstate();
    BothMatchers() {
        luaL_openlibs(L);
        // The library's functions must be saved before count_string_patterns runs, because the
        // second table reads the same string.* names afterwards. With the two steps swapped, both
        // tables would hold the same functions and every comparison would pass without testing
        // anything.
        run("LIBRARY = {find = string.find, match = string.match, gmatch = string.gmatch, gsub = string.gsub}");
        count_string_patterns(L);
        // SHOW counts its arguments with select('#', ...), so nil results are kept, and it puts
        // the type before each value. A number 1 gives "number:1" and the string '1' gives
        // "string:1", so a wrong result type shows up as a difference.
        run("COUNTED = {find = string.find, match = string.match, gmatch = string.gmatch, gsub = string.gsub}\n"
            "function SHOW(ok, ...)\n"
            "  local out = {tostring(ok)}\n"
            "  for i = 1, select('#', ...) do local v = select(i, ...)\n"
            "    out[#out + 1] = type(v) .. ':' .. tostring(v) end\n"
            "  return table.concat(out, ' ')\n"
            "end");
    }
    ~BothMatchers() { lua_close(L); }
    // gtest's ASSERT macros need a function that returns void. A failure here leaves run() only,
    // and its caller goes on.
    void run(const std::string& code) {
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
    }
    std::string answer(const char* set, const std::string& code) {
        // The call is split at its first parenthesis, so "find('a', 'b')" becomes "local F =
        // COUNTED.find return SHOW(pcall(function() return F('a', 'b') end))". Later parentheses,
        // as in string.rep(...), stay with the arguments, and pcall turns a pattern error into
        // text that can be compared.
        const std::string text = "local F = " + std::string(set) + "." + code.substr(0, code.find('(')) +
                                 " return SHOW(pcall(function() return F" + code.substr(code.find('(')) + " end))";
        if (luaL_dostring(L, text.c_str()) != 0) return std::string("chunk failed: ") + lua_tostring(L, -1);
        // The text is copied before the pop, since Lua may collect the string once it has left the
        // stack.
        std::string out = lua_tostring(L, -1);
        lua_pop(L, 1);
        return out;
    }
};

TEST(StringPatterns, AnswersAsTheLibrary) {
    BothMatchers m;
    // Backslashes are doubled because the text passes through two parsers: '\\0a\\0' here is
    // '\0a\0' in the Lua source, which has a zero byte on each side of the a.
    const char* const calls[] = {
        "find('hello world', 'o w')",
        "find('hello world', 'o', 6)",
        "find('hello world', 'l+')",
        "find('hello', '')",
        "find('hello', '', 10)",
        "find('hello', 'l', -2)",
        "find('hello', 'l', -20)",
        "find('a.b', '.', 1, true)",
        "find('a+b', '+', 1, true)",
        "find('abc', 'b', 1, false)",
        "find('key = value', '(%w+)%s*=%s*(%w+)')",
        "find('  x', '^%s*()')",
        "find(12345, 34)",
        "match('hello world', '(h)(e)(l+)')",
        "match('  trim me  ', '^%s*(.-)%s*$')",
        "match('[[nested]] tail', '%b[]')",
        "match('THE (quick) fox', '%f[%a]%a+', 5)",
        "match('x=1, y=22', 'y=(%d+)')",
        "match('abcabc', '(abc)%1')",
        "match('aaa', 'a-b')",
        "match('aaab', 'a-b')",
        "match('date 2026-12-17', '(%d+)-(%d+)-(%d+)')",
        "match('\\0a\\0', '%z(a)')",
        "match('caf\\195\\169', '[%a]+')",
        "match('A1_b', '[%w_]+')",
        "match('x-y', '[a-]')",
        "match('x]y', '[]]')",
        "match('^caret', '^^c')",
        "match('end$', '$$')",
        "match('tab\\tnew\\n', '%c')",
        "match('hex FFz', '%x+')",
        "match('P.U!', '%p')",
        "match('abc', '[^%a]')",
        "match('abc', '%A')",
        "match('abc', '(')",
        "match('abc', '%')",
        "match('abc', '[a')",
        "match('abc', '(()')",
        "match('abc', 'a)')",
        "match('abc', '%1')",
        "match('abc', '%b')",
        "match('abc', '%fa')",
        "match('abc', '(a)(b)(c)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)"
        "(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)(.?)')",
        "match(string.rep('a', 300), string.rep('a?', 300))",
        "gsub('hello world', 'o', '0')",
        "gsub('hello world', 'l', '%0%0', 2)",
        "gsub('hello', '', '-')",
        "gsub('abc', '%w', '%1')",
        "gsub('abc', '(%w)', '%2')",
        "gsub('abc', 'b', '%')",
        "gsub('abc', 'b', '%x%%')",
        "gsub('abc', '()b', '%1')",
        "gsub('abc', '^a', 'A')",
        "gsub('abc', '^b', 'B')",
        "gsub('a b c', '%a', {a = 'A', b = false})",
        "gsub('a b c', '%a', {a = 1, b = {}})",
        "gsub('a b c', '(%a)', function(c) if c == 'b' then return nil end return c:upper() end)",
        "gsub('x', 'x', true)",
        "gsub('x', 'x', 12)",
        "gsub('abc', '.', 'z', -1)",
        "gsub('abc', '.', 'z', 1e308)",
        "gsub('<a><b></b></a>', '%b<>', '[%0]')",
    };
    for (const char* call : calls) EXPECT_EQ(m.answer("COUNTED", call), m.answer("LIBRARY", call)) << call;

    // The loop takes two values per match, so a missing second capture prints as nil: 'k=v, k2=v2'
    // gives "k/v k2/v2", and 'one two  three' gives "one/nil two/nil three/nil".
    m.run("function ALL(set, s, p) local out = {} for a, b in set.gmatch(s, p) do"
          " out[#out + 1] = tostring(a) .. '/' .. tostring(b) end return table.concat(out, ' ') end");
    const char* const walks[] = {
        "'one two  three', '%a+'", "'k=v, k2=v2', '(%w+)=(%w+)'", "'abc', ''", "'abc', '()'", "'^a^a', '^a'",
        "'aXbXc', 'X?'",
    };
    for (const char* walk : walks) {
        const std::string counted = "return ALL(COUNTED, " + std::string(walk) + ")";
        const std::string library = "return ALL(LIBRARY, " + std::string(walk) + ")";
        ASSERT_EQ(luaL_dostring(m.L, counted.c_str()), 0) << lua_tostring(m.L, -1);
        ASSERT_EQ(luaL_dostring(m.L, library.c_str()), 0) << lua_tostring(m.L, -1);
        // Both results are still on the stack here, the counted one pushed first and so at -2. The
        // pop has to wait until the C strings have been compared.
        EXPECT_STREQ(lua_tostring(m.L, -2), lua_tostring(m.L, -1)) << walk;
        lua_pop(m.L, 2);
    }
}

TEST(StringPatterns, CapsTheirPatterns) {
    BothMatchers m;
    const std::string over = "string.rep('a', " + std::to_string(kMaxPatternBytes + 1) + ")";
    // answer() never steps the gmatch iterator, so the gmatch call itself has to raise the error,
    // not its first step.
    for (const std::string& call : {"match('a', " + over + ")", "gsub('a', " + over + ", '')",
                                   "gmatch('a', " + over + ")"})
        EXPECT_NE(m.answer("COUNTED", call).find("pattern over 64 KB"), std::string::npos) << call;
    // A plain search has no pattern to cap.
    EXPECT_EQ(m.answer("COUNTED", "find('a', " + over + ", 1, true)"), "true nil:nil");
    // This pattern is only 500 bytes long, far below the cap, so it is refused for its complexity
    // and not for its length.
    EXPECT_NE(m.answer("COUNTED", "match(string.rep('a', 250), string.rep('a?', 250))").find("pattern too complex"),
              std::string::npos);
}

}  // namespace
}  // namespace kr
