// LuaComponent scripts under a real Lua host: environments by vm_type and
// the updated entity seen by a script.
#include <gtest/gtest.h>

#include "entities/entity_runtime.h"
#include "entity_test_support.h"
#include "lua/lua_host.h"
#include "lua/script_loading.h"

namespace kr {
namespace {

// Runs scripts from a small archive through a real Lua host and an entity runtime, and checks
// which environment they ran in, what arguments reached them and what a failed run leaves behind.
// Tests make a LuaComponent, run a file or send an event on its entity, then read the results from
// Lua globals or script_errors. Declaration order matters: the host is built on the archive and
// seed, the runtime on the archive and host, and destruction goes the other way.
struct EntityWorldLua : ::testing::Test {
    std::unique_ptr<Wak> wak = test::make_archive({
        // Counts its runs in whatever environment it runs in and shows the count in _G.
        {"data/scripts/count.lua", "runs = (runs or 0) + 1\n_G.kr_runs = runs\n"},
        {"data/scripts/fails.lua", "error('broken on purpose')\n"},
        {"data/scripts/func.lua", "function shot(a) _G.kr_arg = a end\n"},
        {"data/scripts/hurt.lua", "function damage_received() end\n"},
        {"mods/kr_text/files/hurt_more.lua", "function damage_received() while true do end end\n"},
    });
    SeedState seed;
    LuaHost host{*wak, &seed};
    std::unique_ptr<EntityRuntime> rt = make_entity_runtime(*wak, host);

    // A global that is missing or not a number reads as 0, which is what lua_tonumber gives for
    // it.
    double global_number(const char* name) {
        lua_getglobal(host.L, name);
        const double v = lua_tonumber(host.L, -1);
        lua_pop(host.L, 1);
        return v;
    }
    // A null vm_type leaves the field out altogether. Each call makes its own entity, so no two
    // components share one.
    int lua_component(const char* vm_type) {
        const int e = rt->create_entity("");
        std::map<std::string, std::string> fields;
        if (vm_type) fields["vm_type"] = vm_type;
        return rt->create_component(e, "LuaComponent", fields);
    }
    double run(int component) {
        EXPECT_TRUE(rt->run_script(rt->component_entity(component), component, "data/scripts/count.lua", "", {}))
            << (rt->script_errors.empty() ? "" : rt->script_errors.back());
        return global_number("kr_runs");
    }
};

TEST_F(EntityWorldLua, EnvironmentsFollowVmType) {
    EXPECT_EQ(host.world, rt.get());
    // The lower-case value does not count as ONE_PER_COMPONENT_INSTANCE, so b shares with a and
    // takes the count from 1 to 2.
    const int a = lua_component(nullptr), b = lua_component("one_per_component_instance");
    EXPECT_EQ(run(a), 1);
    EXPECT_EQ(run(b), 2);  // shared "f" environment of the file
    const int own = lua_component("ONE_PER_COMPONENT_INSTANCE");
    EXPECT_EQ(run(own), 1);
    EXPECT_EQ(run(own), 2);
    const int fresh = lua_component("CREATE_NEW_EVERY_EXECUTION");
    EXPECT_EQ(run(fresh), 1);
    EXPECT_EQ(run(fresh), 1);
    rt->remove_component(own);  // drops its environment
    // A count of 3 here would mean the removed component's environment was still in use.
    const int again = lua_component("ONE_PER_COMPONENT_INSTANCE");
    EXPECT_EQ(run(again), 1);
    EXPECT_EQ(host.env, "");
}

TEST_F(EntityWorldLua, FunctionsGetArgumentsAndFailuresAreRecorded) {
    const int c = lua_component(nullptr);
    const int e = rt->component_entity(c);
    EXPECT_TRUE(rt->send_script_event(e, "script_shot", "shot", {}) == 0);
    // The same component answers 0 before the field is set and 1 after, so a changed field takes
    // effect at the next event.
    rt->set_component_value(c, "script_shot", test::text_value("data/scripts/func.lua"));
    EXPECT_EQ(rt->send_script_event(e, "script_shot", "shot", {test::number_value(41)}), 1);
    EXPECT_EQ(global_number("kr_arg"), 41);
    EXPECT_TRUE(rt->script_errors.empty());

    // Three failures, each returning false and adding one line in call order: an error raised
    // while running, a function the file does not define, and a file the archive lacks.
    EXPECT_FALSE(rt->run_script(e, c, "data/scripts/fails.lua", "", {}));
    EXPECT_FALSE(rt->run_script(e, c, "data/scripts/func.lua", "missing", {}));
    EXPECT_FALSE(rt->run_script(e, c, "data/scripts/none.lua", "", {}));
    ASSERT_EQ(rt->script_errors.size(), 3u);
    EXPECT_NE(rt->script_errors[0].find("broken on purpose"), std::string::npos);
    EXPECT_EQ(rt->script_errors[1], "data/scripts/func.lua: global function not defined: missing");
    EXPECT_EQ(rt->script_errors[2].rfind("data/scripts/none.lua: ", 0), 0u);
}

// A world script that a mod replaced or appended to runs under the callback
// budget: an endless loop of the mod's costs the run its line, naming the
// mod, and the world's scripts go on.
struct ModBudget : EntityWorldLua {};

TEST_F(ModBudget, WorldScriptsThatRunModTextAreBudgeted) {
    std::string error;
    host.current_mod = "kr_text";
    // fails.lua is replaced whole, while the text appended to hurt.lua defines damage_received a
    // second time.
    ASSERT_TRUE(host.run_string("ModTextFileSetContent('data/scripts/fails.lua', 'while true do end')\n"
                                "ModLuaFileAppend('data/scripts/hurt.lua', 'mods/kr_text/files/hurt_more.lua')",
                                "kr_text init", &error))
        << error;
    // Cleared before the runs, so the errors below name the mod although it is no longer current.
    host.current_mod.clear();
    const int c = lua_component(nullptr);
    const int e = rt->component_entity(c);
    EXPECT_FALSE(rt->run_script(e, c, "data/scripts/fails.lua", "", {}));
    EXPECT_FALSE(rt->run_script(e, c, "data/scripts/hurt.lua", "damage_received", {}));
    ASSERT_EQ(rt->script_errors.size(), 2u);
    // The first loops while the file itself runs, the second only once its function is called,
    // hence "script" in one line and "callback" in the other.
    EXPECT_EQ(rt->script_errors[0], "data/scripts/fails.lua: mod kr_text: script data/scripts/fails.lua ran too long");
    EXPECT_EQ(rt->script_errors[1], "data/scripts/hurt.lua: mod kr_text: callback damage_received ran too long");
    EXPECT_EQ(run(c), 1);
    EXPECT_EQ(host.env, "");

    // Without the mod's text the game's scripts run as before.
    set_mod_lua_file_appends("data/scripts/hurt.lua", {});
    ASSERT_TRUE(host.run_string("ModTextFileSetContent('data/scripts/fails.lua', 'KR_FIXED = 1')", "game", &error))
        << error;
    EXPECT_TRUE(rt->run_script(e, c, "data/scripts/hurt.lua", "damage_received", {}));
    EXPECT_TRUE(rt->run_script(e, c, "data/scripts/fails.lua", "", {}));
    EXPECT_EQ(rt->script_errors.size(), 2u);
}

}  // namespace
}  // namespace kr
