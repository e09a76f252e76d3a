/*
 * Checks how Lua stack values become LVal and text, and how LVal values are written into component
 * fields as text. The second test uses a recorded spawn and reads each write back through the
 * host.
 */
#include <gtest/gtest.h>

#include "lua_test_game.h"

namespace kr::test {
namespace {

TEST(LuaHostValues, LuaToLvalAndText) {
    TestHost t;
    lua_State* L = t.host.L;
    lua_pushnumber(L, 3);
    lua_pushstring(L, "3");
    lua_newtable(L);
    // Three bytes with a zero in the middle; both conversions below stop at the zero and give "a".
    lua_pushlstring(L, "a\0b", 3);
    lua_pushboolean(L, 1);
    lua_pushnumber(L, 1e20);
    EXPECT_EQ(lua_to_lval(L, 1).type, 2);
    // The string "3" keeps its string type although Lua could convert it to a number.
    EXPECT_EQ(lua_to_lval(L, 2).type, 3);
    EXPECT_EQ(lua_to_lval(L, 3).type, 0);
    EXPECT_EQ(lua_to_lval(L, 4).str_value, "a");
    EXPECT_EQ(lua_to_std_string(L, 4), "a");
    EXPECT_TRUE(lua_to_lval(L, 5).bool_value);
    EXPECT_EQ(lua_to_std_string(L, 5), "");
    EXPECT_EQ(lua_to_std_string(L, 3), "");
    // Index 7 is above the top of the six pushed values and reads as empty.
    EXPECT_EQ(lua_to_std_string(L, 7), "");
    EXPECT_EQ(lua_to_std_string(L, 6), "1e+20");
    lua_settop(L, 0);
}

TEST(LuaHostValues, WorldlessComponentWrites) {
    TestHost t;
    SpawnRecord r;
    r.id = t.host.next_spawn_id++;
    r.file = "data/test/base_ab.xml";
    t.host.record_spawn(std::move(r));
    const std::vector<int> ids = t.host.spawn_component_ids(1000, "CompB", "");
    ASSERT_EQ(ids.size(), 1u);
    std::string v;
    set_component_field_from_lval(t.host, ids[0], "f", LVal::number(0.1));
    ASSERT_TRUE(t.host.get_spawn_component_value(ids[0], "f", v));
    // Seventeen significant digits let the text read back as the same double, while 100 stays
    // short.
    EXPECT_EQ(v, "0.10000000000000001");
    set_component_field_from_lval(t.host, ids[0], "f", LVal::number(100));
    t.host.get_spawn_component_value(ids[0], "f", v);
    EXPECT_EQ(v, "100");
    LVal yes;
    yes.type = 1;
    yes.bool_value = true;
    set_component_field_from_lval(t.host, ids[0], "f", yes);
    t.host.get_spawn_component_value(ids[0], "f", v);
    EXPECT_EQ(v, "1");
    set_component_field_from_lval(t.host, ids[0], "f", LVal{});
    t.host.get_spawn_component_value(ids[0], "f", v);
    // v still held "1" from the read before, so the empty text is not a leftover.
    EXPECT_EQ(v, "");
}

}  // namespace
}  // namespace kr::test
