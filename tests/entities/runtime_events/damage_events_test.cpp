// The scripts that see an entity die, get hit or have its body changed, and
// the damage they carry back.
#include <gtest/gtest.h>

#include "entities/entity_runtime.h"
#include "entities/entity_test_support.h"
#include "entities/lua_api_families.h"
#include "entities/lua_global_text.h"
#include "lua/lua_host.h"

namespace kr {
namespace {

struct EntityRuntimeDamage : ::testing::Test {
    test::RecordingScriptHost host;
    EntityRuntime rt{nullptr, &host};

    int script(int entity, const std::string& field, const std::string& file) {
        return rt.create_component(entity, "LuaComponent", {{field, file}});
    }
    std::string hp(int model) { return rt.find_component(model)->fields["hp"]; }
};

std::string shown(const LVal& v) {
    switch (v.type) {
    case 1: return v.bool_value ? "true" : "false";
    case 2: return std::to_string(int(v.num_value));
    case 3: return "'" + v.str_value + "'";
    default: return "nil";
    }
}

std::string shown(const test::ScriptCall& call) {
    std::string out = call.file + ":" + call.function + "(";
    for (size_t i = 0; i < call.args.size(); ++i) out += (i ? "," : "") + shown(call.args[i]);
    return out + ")";
}

// The three events that run through run_script: qualifying scripts in creation
// order with the event's arguments; disabled ones, empty ones and other
// fields are skipped.
TEST_F(EntityRuntimeDamage, EventScriptsRunInCreationOrder) {
    struct Case {
        const char* field;
        std::function<void(EntityRuntime&, int)> fire;
        const char* call;
    };
    const std::vector<Case> cases = {
        {"script_death", [](EntityRuntime& w, int e) { w.run_death_scripts(e, 5, 77); }, "death(5,'',77,true)"},
        {"script_physics_body_modified", [](EntityRuntime& w, int e) { w.run_physics_body_modified_scripts(e, false); },
         "physics_body_modified(false)"},
        {"script_damage_received",
         [](EntityRuntime& w, int e) { w.run_damage_received_scripts(e, 2, "burnt", 9, true, 3, 1, 12); },
         "damage_received(2,'burnt',9,true,12)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        host.calls.clear();
        const int e = rt.create_entity("");
        script(e, c.field, "a.lua");
        rt.set_component_enabled(script(e, c.field, "off.lua"), false);
        script(e, c.field, "");
        script(e, "script_other", "other.lua");
        script(e, c.field, "b.lua");
        c.fire(rt, e);
        c.fire(rt, 424242);  // no record: nothing runs
        ASSERT_EQ(host.calls.size(), 2u);
        EXPECT_EQ(shown(host.calls[0]), std::string("a.lua:") + c.call);
        EXPECT_EQ(shown(host.calls[1]), std::string("b.lua:") + c.call);
        EXPECT_EQ(host.calls[1].updated_entity, e);
    }
}

TEST_F(EntityRuntimeDamage, HitPointsAroundTheDamageReceivedScripts) {
    // A survivor's scripts see hp_before; afterwards it holds hp_after.
    const int survivor = rt.create_entity("");
    const int model = rt.create_component(survivor, "DamageModelComponent", {{"hp", "4"}});
    script(survivor, "script_damage_received", "hurt.lua");
    std::string seen;
    host.functions["hurt.lua:damage_received"] = [&](std::string&) {
        seen = hp(model);
        return true;
    };
    rt.run_damage_received_scripts(survivor, 1.75, "", 0, false, 3.25, 1.5, 0);
    EXPECT_EQ(seen, "3.250000");
    EXPECT_EQ(hp(model), "1.500000");

    // One whose script kills it keeps hp_before.
    const int victim = rt.create_entity("");
    const int victim_model = rt.create_component(victim, "DamageModelComponent", {{"hp", "4"}});
    script(victim, "script_damage_received", "fatal.lua");
    host.functions["fatal.lua:damage_received"] = [&](std::string&) {
        rt.kill_entity(victim);
        return true;
    };
    rt.run_damage_received_scripts(victim, 4, "", 0, true, 4, 0, 0);
    EXPECT_EQ(hp(victim_model), "4.000000");

    // Without scripts nothing is written; without a model the scripts still run.
    const int quiet = rt.create_entity("");
    const int quiet_model = rt.create_component(quiet, "DamageModelComponent", {{"hp", "4"}});
    rt.run_damage_received_scripts(quiet, 1, "", 0, false, 4, 3, 0);
    EXPECT_EQ(hp(quiet_model), "4");
    const int bare = rt.create_entity("");
    script(bare, "script_damage_received", "hurt.lua");
    host.calls.clear();
    rt.run_damage_received_scripts(bare, 1, "", 0, false, 4, 3, 0);
    EXPECT_EQ(host.calls.size(), 1u);
}

// The about-to-be-received scripts run in a real host: in the current
// environment, one after another on the damage the previous one left.
struct EntityRuntimeDamageLua : ::testing::Test {
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/halve.lua",
         "function damage_about_to_be_received(damage, x, y, responsible, extra)\n"
         "  KR_SEEN = (KR_SEEN or '') .. GetUpdatedEntityID() .. ' '\n"
         "  return damage / 2, extra + x\nend\n"},
        {"data/broken.lua", "function damage_about_to_be_received(\n"},
    });
    SeedState seed;
    LuaHost host{*wak, &seed};
    std::unique_ptr<EntityRuntime> rt;

    EntityRuntimeDamageLua() {
        bind_entity_families(host, LuaHostKind::EntityRuntime);
        rt = make_entity_runtime(*wak, host);
    }
    int listener(int parent, const char* file) {
        const int e = rt->create_entity("");
        rt->find_entity(e)->parent = parent;
        rt->create_component(e, "LuaComponent",
                             {{"script_damage_about_to_be_received", file}, {"vm_type", "ONE_PER_COMPONENT_INSTANCE"}});
        return e;
    }
};

TEST_F(EntityRuntimeDamageLua, DescendantsHalveTheDamageInTurn) {
    const int root = listener(0, "data/halve.lua");
    const int child = listener(root, "data/halve.lua");
    int extra = 0;
    EXPECT_EQ(rt->run_damage_about_to_be_received(root, 10, 3, 0, 0, extra), 2.5);
    EXPECT_EQ(extra, 6);
    // Each script saw its own entity, in the global table (vm_type is not read).
    EXPECT_EQ(test::lua_global_text(host, "KR_SEEN"), std::to_string(root) + " " + std::to_string(child) + " ");
    EXPECT_EQ(rt->updated_entity, 0);
    EXPECT_TRUE(rt->script_errors.empty());
}

TEST_F(EntityRuntimeDamageLua, ABrokenScriptLeavesNoDamage) {
    const int e = listener(0, "data/broken.lua");
    int extra = 4;
    EXPECT_EQ(rt->run_damage_about_to_be_received(e, 10, 0, 0, 0, extra), 0);
    EXPECT_EQ(extra, 0);
    ASSERT_EQ(rt->script_errors.size(), 1u);
    EXPECT_EQ(rt->script_errors[0].rfind("data/broken.lua: ", 0), 0u);
}

}  // namespace
}  // namespace kr
