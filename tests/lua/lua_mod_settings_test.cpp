// Mod settings: the text form of stored values, the next values, the index
// order and the commit that mod initialisation makes.
#include <gtest/gtest.h>

#include <string>

#include "lua/mod_settings.h"
#include "lua_test_game.h"

namespace kr::test {
namespace {

// Each case runs its code in a fresh host of this process and compares R.
// `show` prints a value with its type.
constexpr const char* kShow =
    "function show(...) local out = {} for i = 1, select('#', ...) do local v = select(i, ...)"
    " out[i] = type(v) .. ':' .. tostring(v) end return table.concat(out, ' ') end ";

// Values are kept as text and their type is worked out again on reading: text that reads as a
// number comes back as a number, "true" as a boolean, the rest as a string. A caller therefore
// cannot count on getting back the type it stored.
TEST(LuaModSettings, ValuesComeBackByTheirText) {
    struct Case {
        const char* code;
        const char* result;
    };
    // A leading space still parses, so ' 12' returns the number 12, but the trailing space in '12
    // ' makes it a string. Nil and tables are stored as empty text, which differs from a key that
    // was never set and reads as nil. The fractions check that the text keeps enough digits to
    // compare equal.
    for (const Case& c : {
             Case{"ModSettingSet('v.tenth', 0.1) R = tostring(ModSettingGet('v.tenth') == 0.1)", "true"},
             Case{"ModSettingSet('v.third', 1 / 3) R = tostring(ModSettingGet('v.third') == 1 / 3)", "true"},
             Case{"ModSettingSet('v.s12', '12') R = show(ModSettingGet('v.s12'))", "number:12"},
             Case{"ModSettingSet('v.s12sp', '12 ') R = show(ModSettingGet('v.s12sp'))", "string:12 "},
             Case{"ModSettingSet('v.sp12', ' 12') R = show(ModSettingGet('v.sp12'))", "number:12"},
             Case{"ModSettingSet('v.st', 'true') R = show(ModSettingGet('v.st'))", "boolean:true"},
             Case{"ModSettingSet('v.b', false) R = show(ModSettingGet('v.b'))", "boolean:false"},
             Case{"ModSettingSet('v.nil', nil) R = show(ModSettingGet('v.nil'))", "string:"},
             Case{"ModSettingSet('v.tab', {}) R = show(ModSettingGet('v.tab'))", "string:"},
             Case{"ModSettingSet('v.nul', 'a\\0b') R = tostring(ModSettingGet('v.nul') == 'a\\0b')", "true"},
             Case{"R = show(ModSettingGet('v.never'), ModSettingGetNextValue('v.never'))", "nil:nil nil:nil"},
         }) {
        // A fresh host does not clear the settings, which belong to the process, so each row uses
        // a key of its own.
        TestHost t;
        run_ok(t.host, std::string(kShow) + c.code);
        EXPECT_EQ(global_string(t.host, "R"), c.result) << c.code;
    }
}

TEST(LuaModSettings, NextValuesIndexAndRemoval) {
    // The settings are the process's: start from none.
    while (auto setting = mod_settings().at_index(0)) mod_settings().remove(setting->name);
    TestHost t;
    run_ok(t.host, std::string(kShow) + "R = show(ModSettingGetCount(), ModSettingGetAtIndex(0))");
    EXPECT_EQ(global_string(t.host, "R"), "number:0 nil:nil");

    // "b" is stored before "a" so that index order can be told from insertion order. "only_next"
    // gets a next value and no current one.
    run_ok(t.host,
           "ModSettingSet('b', 'two') ModSettingSet('a', 1) ModSettingSetNextValue('a', 5)"
           " ModSettingSetNextValue('only_next', true)");
    struct Case {
        const char* expression;
        const char* result;
    };
    // Indices go by name and count settings that have a current value, so "only_next" is missing.
    // 1.9 is cut to 1, and a missing index acts as 0. For "b", GetNextValue falls back to the
    // current "two", while GetAtIndex reports its next value as nil.
    for (const Case& c : {
             Case{"ModSettingGetCount()", "number:2"},
             Case{"ModSettingGetAtIndex(0)", "string:a number:1 number:5"},
             Case{"ModSettingGetAtIndex(1.9)", "string:b string:two nil:nil"},
             Case{"ModSettingGetAtIndex(2)", "nil:nil"},
             Case{"ModSettingGetAtIndex(-1)", "nil:nil"},
             Case{"ModSettingGetAtIndex()", "string:a number:1 number:5"},
             Case{"ModSettingGetNextValue('a'), ModSettingGetNextValue('b')", "number:5 string:two"},
             Case{"ModSettingGet('only_next'), ModSettingGetNextValue('only_next')", "nil:nil boolean:true"},
         }) {
        run_ok(t.host, std::string("R = show(") + c.expression + ")");
        EXPECT_EQ(global_string(t.host, "R"), c.result) << c.expression;
    }

    // Mod initialisation's commit: next values become current and stay as next values.
    mod_settings().commit_next();
    run_ok(t.host,
           "R = show(ModSettingGet('a'), ModSettingGet('only_next'), ModSettingGetNextValue('a'), "
           "ModSettingGetCount())");
    // The count rises from 2 to 3 because the commit gave "only_next" a current value.
    EXPECT_EQ(global_string(t.host, "R"), "number:5 boolean:true number:5 number:3");

    run_ok(t.host,
           "ModSettingSetNextValue('next_only_2', 1)"
           " R = show(ModSettingRemove('next_only_2'), ModSettingGetNextValue('next_only_2'),"
           " ModSettingRemove('a'), ModSettingGet('a'), ModSettingGetNextValue('a'), ModSettingRemove('a'))");
    // Remove reports whether a current value existed: false for "next_only_2", though its next
    // value is dropped as well. The results depend on show's arguments being evaluated from left
    // to right.
    EXPECT_EQ(global_string(t.host, "R"), "boolean:false nil:nil boolean:true nil:nil nil:nil boolean:false");
}

}  // namespace
}  // namespace kr::test
