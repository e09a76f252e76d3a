// The process-wide value store: the three setters store one double, the three
// getters read it in their type or fall back to their default, and the key is
// the component whose script runs (0 outside component scripts, every host).
#include <gtest/gtest.h>

#include "game_values_host.h"

namespace kr {
namespace {

using LuaGameApiValues = test::GameValuesHost;

TEST_F(LuaGameApiValues, SettersAndGettersInOneComponent) {
    const int c = rt->create_component(rt->create_entity(""), "LuaComponent", {});
    struct Case {
        const char* set;
        const char* get;
        const char* expected;
    };
    const Case cases[] = {
        {"SetValueBool('v1_flag', true)",
         "GetValueNumber('v1_flag', 0), GetValueInteger('v1_flag', 0), "
         "GetValueBool('v1_flag', false)",
         "1 1 true"},
        {"SetValueNumber('v1_neg', -2.7)", "GetValueInteger('v1_neg', 0), GetValueNumber('v1_neg', 0)", "-2 -2.7"},
        {"SetValueInteger('v1_int', 3.9)", "GetValueNumber('v1_int', 0)", "3.9"},  // stored as given
        {"SetValueBool('v1_off', false)", "GetValueBool('v1_off', true), GetValueNumber('v1_off', 5)", "false 0"},
        {"SetValueNumber('v1_text', '4.5')", "GetValueNumber('v1_text')", "4.5"},
        {"SetValueNumber('v1_junk', 'x')", "GetValueNumber('v1_junk', 9)", "0"},
        {"SetValueNumber('v1_nan', 0/0)", "GetValueBool('v1_nan', false)", "true"},
        {"SetValueNumber('v1_twice', 1) SetValueNumber('v1_twice', 2)", "GetValueNumber('v1_twice')", "2"},
        // Never stored: the default, converted as a stored value would be.
        {"", "GetValueInteger('v1_none', '12'), GetValueNumber('v1_none', 'x'), GetValueNumber('v1_none')", "12 0 0"},
        {"", "GetValueBool('v1_none'), GetValueBool('v1_none', true), GetValueInteger('v1_none', 7.9)", "false true 7"},
    };
    for (const Case& k : cases) {
        if (*k.set) {
            EXPECT_EQ(run_in(c, "(function() " + std::string(k.set) + " end)()"), "") << k.set;
        }
        EXPECT_EQ(run_in(c, k.get), k.expected) << k.set << " / " << k.get;
    }
}

TEST_F(LuaGameApiValues, ComponentsKeepTheirOwnValuesAndKeyZeroIsShared) {
    const int e = rt->create_entity("");
    const int a = rt->create_component(e, "LuaComponent", {}), b = rt->create_component(e, "LuaComponent", {});
    run_in(a, "SetValueNumber('v2_n', 1)");
    run_in(b, "SetValueNumber('v2_n', 2)");
    EXPECT_EQ(run_in(a, "GetValueNumber('v2_n', -1)"), "1");
    EXPECT_EQ(run_in(b, "GetValueNumber('v2_n', -1)"), "2");
    EXPECT_EQ(run_in(0, "GetValueNumber('v2_n', -1)"), "-1");  // outside any component: sees neither

    // Key 0 is one key for every host: the world-less host and scripts outside components share it.
    EXPECT_EQ(test::lua_results(worldless, "SetValueNumber('v2_shared', 5)"), "");
    EXPECT_EQ(run_in(0, "GetValueNumber('v2_shared', -1)"), "5");
    EXPECT_EQ(run_in(a, "GetValueNumber('v2_shared', -1)"), "-1");
}

TEST_F(LuaGameApiValues, HostsWithoutTheGameFamilyKeepTheStub) {
    SeedState worker_seed;
    LuaHost worker{*wak, &worker_seed};  // a world-generation host binds no game family
    EXPECT_EQ(test::lua_results(worker, "GetValueNumber('v3', 1)"), "");
    EXPECT_EQ(worker.stub_calls["GetValueNumber"], 1);
}

}  // namespace
}  // namespace kr
