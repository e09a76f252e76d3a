// Killing, removing, script events, switching and running LuaComponent scripts,
// with a script host that records the runs.
#include <gtest/gtest.h>

#include "entities/entity_runtime.h"
#include "entity_test_support.h"

namespace kr {
namespace {

// The runtime is given the address of host, so host has to be declared first: it is then built
// before rt and destroyed after it. The tests read the runs from host.calls and the released
// environments from host.dropped, and put entries into host.files or host.functions to make a
// script act or fail.
struct EntityWorldScripts : ::testing::Test {
    test::RecordingScriptHost host;
    EntityRuntime rt{nullptr, &host};

    int lua(int entity, std::map<std::string, std::string> fields) {
        return rt.create_component(entity, "LuaComponent", std::move(fields));
    }
};

TEST_F(EntityWorldScripts, KillRunsRemovalScriptsOnceAndKillsAttachedChildren) {
    const int p = rt.create_entity("p");
    lua(p, {{"execute_on_removed", "1"}, {"script_source_file", "data/s/gone.lua"}, {"_enabled", "0"}});
    // This one runs nothing on removal; it is here because its private environment has to be
    // dropped when the entity dies.
    const int own = lua(p, {{"vm_type", "ONE_PER_COMPONENT_INSTANCE"}});
    const int child = rt.create_entity("c");
    const int grandchild = rt.create_entity("g");
    const int detached = rt.create_entity("d");
    const int loose = rt.create_entity("l");
    rt.add_child(p, child);
    rt.add_child(child, grandchild);
    rt.add_child(p, detached);
    rt.remove_from_parent(detached);
    // loose names p as its parent, but p does not have it among its children. The kill goes down
    // the child lists, so loose survives, as does detached, which was taken off the list.
    rt.find_entity(loose)->parent = p;  // parent set without following

    std::vector<int> killed;
    rt.callbacks.on_entity_killed = [&](int e) { killed.push_back(e); };
    rt.set_frame(12);
    rt.kill_entity(p);
    // The second call finds p dead and must not run the script or the callback again.
    rt.kill_entity(p);
    ASSERT_EQ(host.calls.size(), 1u);  // a disabled component runs its removal script too
    EXPECT_EQ(host.calls[0].file, "data/s/gone.lua");
    // The parent is reported before its children, down through the grandchild.
    EXPECT_EQ(killed, (std::vector<int>{p, child, grandchild}));
    EXPECT_EQ(host.dropped, std::vector<std::string>{"c" + std::to_string(own)});
    EXPECT_TRUE(rt.is_alive(detached));
    EXPECT_TRUE(rt.is_alive(loose));
    const EntityRecord* dead = rt.find_entity(p);
    ASSERT_NE(dead, nullptr);
    EXPECT_EQ(dead->death_frame, 12);
    // The dead record keeps its components, so they can still be read until it is purged.
    EXPECT_EQ(rt.get_components(p, "LuaComponent", "", true).size(), 2u);

    rt.find_entity(loose)->alive = false;  // parked by the engine core
    // An entity whose alive flag is already off is not killed again, so the callback list keeps
    // its three entries.
    rt.kill_entity(loose);
    EXPECT_EQ(killed.size(), 3u);
}

TEST_F(EntityWorldScripts, RemoveComponentRunsItsScriptOnceAndKeepsCountsInStep) {
    const int e = rt.create_entity("");
    const int a = lua(e, {{"execute_on_removed", "1"},
                          {"script_source_file", "data/s/gone.lua"},
                          {"vm_type", "ONE_PER_COMPONENT_INSTANCE"}});
    const int b = lua(e, {});
    // The answer is not used here. Asking before and after the removal means that an index left
    // behind by the first query would show up as a stale hit in the second.
    rt.entities_with_field_value("LuaComponent", "execute_on_removed", "1");
    rt.remove_component(a);
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.dropped, std::vector<std::string>{"c" + std::to_string(a)});
    // lua_component_count is kept beside the component lists and has to go down with each removal:
    // from 2 to 1 here, then to 0.
    EXPECT_EQ(rt.find_entity(e)->lua_component_count, 1);
    EXPECT_TRUE(rt.entities_with_field_value("LuaComponent", "execute_on_removed", "1").empty());
    rt.remove_component(b);
    EXPECT_EQ(rt.find_entity(e)->lua_component_count, 0);
    // With the last component of a type gone its entry is erased, not left empty, and the entity
    // also leaves the runtime's type index.
    EXPECT_EQ(rt.find_entity(e)->components_by_type.count("LuaComponent"), 0u);
    EXPECT_EQ(rt.type_index["LuaComponent"].count(e), 0u);
    // The component with the removal script is gone already, so killing the entity must not run
    // that script a second time.
    rt.kill_entity(e);
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(EntityWorldScripts, RemovingABlinkingLifetimeRestoresVisibility) {
    const int e = rt.create_entity("");
    const int life = rt.create_component(e, "LifetimeComponent", {{"_kr_blink_hidden", "0.5"}});
    std::vector<double> hidden;
    rt.callbacks.set_blink_hidden = [&](int, double a) { hidden.push_back(a); };
    rt.remove_component(life);
    // The component was hiding the entity at 0.5, and nothing else would undo that once it is
    // gone, so removal reports 0.
    EXPECT_EQ(hidden, std::vector<double>{0.0});
    const int life2 = rt.create_component(e, "LifetimeComponent", {{"_kr_blink_hidden", "0.5"}});
    // On a dead entity the removal restores nothing; the list still holds the one entry from
    // before.
    rt.kill_entity(e);
    rt.remove_component(life2);
    EXPECT_EQ(hidden.size(), 1u);
}

TEST_F(EntityWorldScripts, EventsReachEnabledHandlersOfEntityAndChildren) {
    const int e = rt.create_entity("");
    lua(e, {{"script_shot", "data/s/a.lua"}});
    lua(e, {{"script_shot", "data/s/b.lua"}});
    lua(e, {{"script_shot", "data/s/off.lua"}, {"_enabled", "0"}});
    const int child = rt.create_entity("");
    lua(child, {{"script_shot", "data/s/c.lua"}});
    rt.add_child(e, child);
    // Two enabled handlers on the entity and one on its child make 3; the disabled one is neither
    // run nor counted.
    EXPECT_EQ(rt.send_script_event(e, "script_shot", "shot", {test::number_value(e)}), 3);
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[2].file, "data/s/c.lua");
    EXPECT_EQ(host.calls[2].function, "shot");
    EXPECT_EQ(host.calls[2].args.at(0).num_value, e);  // children see the parent's arguments
    EXPECT_TRUE(rt.tree_has_script(e, "script_shot"));
    EXPECT_FALSE(rt.tree_has_script(e, "script_kick"));

    // A handler that kills its entity stops the rest of its handlers.
    host.files["data/s/a.lua"] = [&](std::string&) {
        rt.kill_entity(e);
        return true;
    };
    host.calls.clear();
    // a.lua runs and kills its entity, so b.lua and the child's c.lua are skipped and the count is
    // 1. The next event finds the entity dead and runs nothing.
    EXPECT_EQ(rt.send_script_event(e, "script_shot", "shot", {}), 1);
    EXPECT_EQ(rt.send_script_event(e, "script_shot", "shot", {}), 0);
}

TEST_F(EntityWorldScripts, DamageReceivedProbeIgnoresEnabledFlag) {
    const int e = rt.create_entity("");
    // Unlike event sending, which skips disabled handlers, this probe counts them.
    lua(e, {{"script_damage_received", "data/s/hurt.lua"}, {"_enabled", "0"}});
    EXPECT_TRUE(rt.has_damage_received_script(e));
    EXPECT_FALSE(rt.has_damage_received_script(rt.create_entity("")));
    EXPECT_FALSE(rt.has_damage_received_script(424242));
}

TEST_F(EntityWorldScripts, SwitchingComponents) {
    const int e = rt.create_entity("");
    const int c = lua(e, {{"script_enabled_changed", "data/s/sw.lua"},
                          {"script_source_file", "data/s/add.lua"},
                          {"execute_on_added", "1"},
                          {"_enabled", "0"}});
    int host_calls = 0;
    rt.callbacks.on_component_enabled_changed = [&](int) { ++host_calls; };
    // The first switch on runs two scripts in a fixed order: the change handler, whose second
    // argument is the new state, and then the source file, because execute_on_added is set.
    rt.set_component_enabled(c, true);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].function, "enabled_changed");
    EXPECT_EQ(host.calls[0].args.at(1).bool_value, true);
    EXPECT_EQ(host.calls[1].file, "data/s/add.lua");
    rt.set_component_enabled(c, true);  // no change: nothing happens
    rt.set_component_enabled(c, false);
    rt.set_component_enabled(c, true);  // _added_ran stops a second added run
    // Two runs from the first switch, one from switching off and one from switching on again. The
    // repeated true adds none, so the callback saw three changes.
    EXPECT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host_calls, 3);

    rt.set_frame(77);
    const int life = rt.create_component(e, "LifetimeComponent", {{"_enabled", "0"}});
    rt.set_component_enabled(life, true);
    // Switching a lifetime on stamps it with the current frame, stored as text, so the time it
    // spent disabled before that is not part of its age.
    EXPECT_EQ(rt.find_component(life)->fields.at("_kr_born"), "77");
}

TEST_F(EntityWorldScripts, EnvironmentsByVmType) {
    const int e = rt.create_entity("");
    const int shared1 = lua(e, {});
    // The type is compared by exact spelling: in lower case it does not count as
    // ONE_PER_COMPONENT_INSTANCE, and the component shares the environment of the file.
    const int shared2 = lua(e, {{"vm_type", "one_per_component_instance"}});
    const int own = lua(e, {{"vm_type", "ONE_PER_COMPONENT_INSTANCE"}});
    const int fresh = lua(e, {{"vm_type", "CREATE_NEW_EVERY_EXECUTION"}});
    const int other = rt.create_component(e, "SpriteComponent", {});
    host.env = "outer";
    // fresh runs twice so that its two environments can be compared. The last two ids, a sprite
    // and one that does not exist, have no vm_type to go by, and their runs get an empty
    // environment name.
    for (int c : {shared1, shared2, own, fresh, fresh, other, 424242}) rt.run_script(e, c, "data/s/x.lua", "", {});
    ASSERT_EQ(host.calls.size(), 7u);
    EXPECT_EQ(host.calls[0].env, "fdata/s/x.lua");
    EXPECT_EQ(host.calls[1].env, "fdata/s/x.lua");
    // A shared environment is named "f" and the file, a private one "c" and the component id,
    // which is the name dropped when that component goes.
    EXPECT_EQ(host.calls[2].env, "c" + std::to_string(own));
    EXPECT_EQ(host.calls[3].env[0], 'n');
    EXPECT_NE(host.calls[3].env, host.calls[4].env);
    EXPECT_EQ(host.calls[5].env, "");
    EXPECT_EQ(host.calls[6].env, "");
    // The one-time environments are dropped after each run. The private one stays, because its
    // state has to last as long as its component.
    EXPECT_EQ(host.dropped, (std::vector<std::string>{host.calls[3].env, host.calls[4].env}));
    // Each run sets the environment for itself and puts back what was there before, so a script
    // started from within another does not change the outer one.
    EXPECT_EQ(host.env, "outer");
}

TEST_F(EntityWorldScripts, RunsRestoreUpdatedIdsAndRecordFailures) {
    const int e = rt.create_entity("");
    const int c = lua(e, {});
    int inner_entity = 0;
    host.files["data/s/outer.lua"] = [&](std::string&) {
        // The ids 7 and 8 belong to nothing here; they just differ from e, so a missing restore
        // after the inner run would show in inner_entity.
        rt.run_script(7, 8, "data/s/inner.lua", "", {});
        inner_entity = rt.updated_entity_id();
        return true;
    };
    EXPECT_TRUE(rt.run_script(e, c, "data/s/outer.lua", "", {}));
    EXPECT_EQ(inner_entity, e);
    // Outside of any run the id is back to 0.
    EXPECT_EQ(rt.updated_entity_id(), 0);

    host.files["data/s/bad.lua"] = [](std::string& err) {
        err = std::string(1000, 'x');
        return false;
    };
    EXPECT_FALSE(rt.run_script(e, c, "data/s/bad.lua", "", {}));
    ASSERT_EQ(rt.script_errors.size(), 1u);
    // The message is cut to 400 of its 1000 characters; the file name in front is not counted in
    // that.
    EXPECT_EQ(rt.script_errors[0], "data/s/bad.lua: " + std::string(400, 'x'));
    for (int i = 0; i < 80; ++i) rt.run_script(e, c, "data/s/bad.lua", "", {});
    // 81 failures in all, but the list stops growing at 64, so a script that fails each frame
    // cannot fill the memory.
    EXPECT_EQ(rt.script_errors.size(), 64u);

    rt.clear_script_errors();
    // The key joins file and function with a colon, so this failure belongs to the named call and
    // not to loading the file.
    host.functions["data/s/ok.lua:missing"] = [](std::string& err) {
        err = "global function not defined: missing";
        return false;
    };
    EXPECT_FALSE(rt.run_script(e, c, "data/s/ok.lua", "missing", {}));
    EXPECT_EQ(rt.script_errors.at(0), "data/s/ok.lua: global function not defined: missing");
}

TEST_F(EntityWorldScripts, GpuPathTakesTheRunWithoutTouchingIds) {
    const int e = rt.create_entity("");
    // Starts at -1 so that a callback which never ran cannot be mistaken for one that saw the id
    // 0.
    int seen_updated = -1;
    rt.callbacks.run_script_on_gpu = [&](int, int, const std::string&, const std::string&, const std::vector<LVal>&) {
        seen_updated = rt.updated_entity_id();
        // Returning true means that the run has been taken over: run_script reports success and
        // the script host is not called.
        return true;
    };
    EXPECT_TRUE(rt.run_script(e, 0, "data/s/x.lua", "", {}));
    EXPECT_EQ(seen_updated, 0);
    EXPECT_TRUE(host.calls.empty());
}

}  // namespace
}  // namespace kr
