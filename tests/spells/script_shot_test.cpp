// Script shots: a cast projectile's short-lived entity gets the "shot"
// event; what its handlers change becomes a kind of its own. The script host
// records the runs, and the handlers are small functions of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "data/fnv_hash.h"
#include "data/wak.h"
#include "entities/entity_test_support.h"
#include "entities/lua_api_families.h"
#include "lua/lua_host.h"
#include "spells/projectile_kinds.h"
#include "spells/script_shot.h"
#include "spells/shot.h"

namespace kr {
namespace {

constexpr const char* kBolt = "data/entities/projectiles/bolt.xml";

// Declaration order matters here: the world is built from the archive and the host, and the kinds
// from the archive and the definitions of the world.
struct ScriptShotFixture {
    std::unique_ptr<Wak> wak =
        test::make_archive({{kBolt,
                             "<Entity><ProjectileComponent damage=\"10\" lifetime=\"30\"/><VelocityComponent/>"
                             "<LuaComponent script_shot=\"data/scripts/bolt_shot.lua\" mark=\"a\"/></Entity>"},
                            {"data/gpu.xml", "<Entity><ProjectileComponent/></Entity>"}});
    test::RecordingScriptHost host;
    EntityRuntime world{wak.get(), &host};
    ProjectileKinds kinds{*wak, world.defs};
    int shooter = 0;

    ScriptShotFixture() {
        // The host is built before the world, so it can only be told about the world afterwards.
        host.attach_world(&world);
        shooter = world.create_entity("shooter");
    }
    ScriptShotWorld shots(bool gpu_lua = false) { return {&world, &kinds, gpu_lua, false}; }
    // Position 5, 6 and velocity 120, -30 are all different, so a mixed-up argument would show in
    // the fields of the twin.
    ScriptShotResult cast(const std::string& file, const std::string& modifiers = "", bool gpu_lua = false) {
        ShotProjectile entry;
        entry.file = file;
        return run_script_shot(shots(gpu_lua), shooter, entry, modifiers, 5, 6, 120, -30);
    }
    // The projectile's own handler, called with the twin as the updated entity.
    void on_bolt_shot(std::function<void(int twin)> body) {
        // Handlers are looked up by script path and event name. The body is copied into the host,
        // but it usually refers to locals of the test, so casts must happen while those are alive.
        // The twin is read from updated_entity at call time because it does not exist yet when the
        // handler is installed.
        host.functions["data/scripts/bolt_shot.lua:shot"] = [this, body](std::string&) {
            body(world.updated_entity);
            return true;
        };
    }
    ComponentRecord& first(int entity, const char* type) {
        // at(0) throws when the entity has no such component, so a wrong type name stops the test
        // instead of reading past the end.
        return *world.find_component(world.get_components(entity, type, "", true).at(0));
    }
};

TEST(ScriptShot, HandlersThatChangeNothingGiveNoKeyAndTheTwinIsGone) {
    ScriptShotFixture f;
    int twin = 0;
    std::string who, vx;
    // The fields are copied out inside the handler, because the twin is dead by the time the cast
    // returns.
    f.on_bolt_shot([&](int t) {
        twin = t;
        who = f.first(t, "ProjectileComponent").fields["mWhoShot"];
        vx = f.first(t, "VelocityComponent").fields["mVelocity.x"];
    });
    const ScriptShotResult r = f.cast(kBolt);
    EXPECT_FALSE(r.removed);
    EXPECT_EQ(r.key, "");
    ASSERT_NE(twin, 0);
    EXPECT_EQ(who, std::to_string(f.shooter));
    // The velocity is stored as text with six decimals, which matters wherever states are compared
    // as text.
    EXPECT_EQ(vx, "120.000000");
    EXPECT_FALSE(f.world.is_alive(twin));
    // A dead entity can still be found and keeps its position, so being found is no proof of being
    // alive.
    EXPECT_EQ(f.world.find_entity(twin)->x, 5);
}

TEST(ScriptShot, AChangedProjectileCompilesAKindUnderItsStateHash) {
    struct Case {
        const char* name;
        std::function<void(ScriptShotFixture&, int twin)> handler;
        bool changed;
    };
    // A change is judged by the state text and not by meaning. Fields of a LuaComponent are left
    // out of that text, so the second case gives no key, while "120" in place of "120.000000"
    // counts as a change in the third.
    const Case cases[] = {
        {"damage doubled",
         [](ScriptShotFixture& f, int t) { f.first(t, "ProjectileComponent").fields["damage"] = "20"; }, true},
        {"only a LuaComponent field",
         [](ScriptShotFixture& f, int t) { f.first(t, "LuaComponent").fields["mark"] = "b"; }, false},
        {"the same number in other text",
         [](ScriptShotFixture& f, int t) { f.first(t, "VelocityComponent").fields["mVelocity.x"] = "120"; }, true},
    };
    for (const Case& c : cases) {
        ScriptShotFixture f;
        std::string after;
        f.on_bolt_shot([&](int t) {
            c.handler(f, t);
            // Takes the text after the edit, at the moment the handler ends, since the hash in the
            // key is made from that state.
            after = shot_state_text(f.world, t);
        });
        const ScriptShotResult r = f.cast(kBolt, "extra.xml,");
        if (!c.changed) {
            EXPECT_EQ(r.key, "") << c.name;
            continue;
        }
        // The key is file, bar, modifiers, hash sign and state hash. Casts with the same outcome
        // therefore meet in one kind, while other modifiers or another state lead to a separate
        // one.
        EXPECT_EQ(r.key, std::string(kBolt) + "|extra.xml,#" + std::to_string(fnv1a64(after))) << c.name;
        EXPECT_EQ(f.cast(kBolt, "extra.xml,").key, r.key) << c.name;  // a second identical cast
        ASSERT_EQ(f.kinds.kinds.count(r.key), 1u) << c.name;
        // The kind keeps the plain path as its file; only the key in the map carries the suffix.
        EXPECT_EQ(f.kinds.kinds.at(r.key).file, kBolt);
    }
}

TEST(ScriptShot, TheChangedKindCarriesTheNewDamage) {
    ScriptShotFixture f;
    f.on_bolt_shot([&](int t) { f.first(t, "ProjectileComponent").fields["damage"] = "20"; });
    const ScriptShotResult r = f.cast(kBolt);
    EXPECT_FLOAT_EQ(f.kinds.kinds.at(r.key).damage, 20.0f);
    // The change goes into the new kind only. The kind of the plain file still has 10, so later
    // casts without a handler are not affected.
    EXPECT_FLOAT_EQ(f.kinds.get(kBolt).damage, 10.0f);
}

TEST(ScriptShot, StateTextSkipsLuaComponentsAndOrdersFields) {
    ScriptShotFixture f;
    const int e = f.world.create_entity("e");
    f.world.add_component(e, "VelocityComponent", {{"b", "2"}, {"a", "1"}});
    f.world.add_component(e, "LuaComponent", {{"script_shot", "x.lua"}});
    // The component is switched off to show that disabled ones are still part of the text.
    f.world.set_component_enabled(f.world.add_component(e, "SpriteComponent", {{"image_file", "s.png"}}), false);
    // Components keep the order they were added in, while fields are sorted by name: b was given
    // first but a is written first. Without a fixed field order, equal states could hash
    // differently.
    EXPECT_EQ(shot_state_text(f.world, e), "VelocityComponent{a=1;b=2;}SpriteComponent{image_file=s.png;}");
    EXPECT_EQ(shot_state_text(f.world, 999999), "");
}

TEST(ScriptShot, AKilledProjectileIsRemovedWithoutALogLine) {
    ScriptShotFixture f;
    f.on_bolt_shot([&](int t) { f.world.kill_entity(t); });
    ScriptShotWorld w = f.shots();
    // Logging is on, so the empty output shows that a killed twin prints nothing, not that the log
    // was off.
    w.log = true;
    ShotProjectile entry;
    entry.file = kBolt;
    testing::internal::CaptureStdout();
    const ScriptShotResult r = run_script_shot(w, f.shooter, entry, "", 0, 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(r.removed);
    EXPECT_EQ(r.key, "");
}

TEST(ScriptShot, NothingIsSpawnedWithoutShooterFileOrSpawn) {
    ScriptShotFixture f;
    const size_t entities = f.world.entities.size();
    ShotProjectile entry;
    entry.file = kBolt;
    // Shooter 0, an empty file and a file that is not in the archive each end the run early.
    // Removed stays false, so such a cast is not confused with one whose handler killed the
    // projectile. The entity count shows that no twin was left behind.
    EXPECT_FALSE(run_script_shot(f.shots(), 0, entry, "", 0, 0, 0, 0).removed);
    EXPECT_FALSE(f.cast("").removed);
    EXPECT_FALSE(f.cast("data/missing.xml").removed);
    EXPECT_EQ(f.world.entities.size(), entities);
}

TEST(ScriptShot, GpuLuaKindsSkipTheTwinUnlessTheShooterHandlesShots) {
    ScriptShotFixture f;
    ProjectileKind gpu;
    gpu.gpu_lua_mode = 2;
    // Puts a ready-made kind under the path, since the mode has to be 2 for the twin to be
    // skipped.
    f.kinds.kinds.emplace("data/gpu.xml", gpu);
    const size_t entities = f.world.entities.size();

    ScriptShotWorld w = f.shots(true);
    w.log = true;
    ShotProjectile entry;
    entry.file = "data/gpu.xml";
    testing::internal::CaptureStdout();
    run_script_shot(w, f.shooter, entry, "", 0, 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GPU Lua: skipped unused shot twin for data/gpu.xml\n");
    EXPECT_EQ(f.world.entities.size(), entities);

    // A shot handler on the shooter could change the projectile, so the twin is needed again
    // although the projectile itself has no script.
    f.world.add_component(f.shooter, "LuaComponent", {{"script_shot", "data/scripts/shooter.lua"}});
    testing::internal::CaptureStdout();
    run_script_shot(w, f.shooter, entry, "", 0, 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "frame 0: script_shot data/gpu.xml by entity " + std::to_string(f.shooter) + ": unchanged\n");
    // Dead twins stay in the entity list, so each run that spawns one adds an entry.
    EXPECT_EQ(f.world.entities.size(), entities + 1);  // the twin, dead now
}

TEST(ScriptShot, DemoDoublingBoltDoublesItsDamageInLua) {
    // This case uses the archive of the test game and a real Lua host in place of the recorded
    // one, so it depends on the demo scripts themselves.
    Wak wak{std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"};
    SeedState seed;
    LuaHost lua{wak, &seed};
    bind_entity_families(lua, LuaHostKind::EntityRuntime);
    std::unique_ptr<EntityRuntime> world = make_entity_runtime(wak, lua);
    ProjectileKinds kinds{wak, world->defs};
    ShotProjectile entry;
    entry.file = "data/entities/projectiles/kr_doubling_bolt.xml";
    const ScriptShotResult r =
        run_script_shot({world.get(), &kinds, false, false}, world->create_entity("caster"), entry, "", 0, 0, 360, 0);
    // The last script error is added to the message, because a failing script would otherwise only
    // show up as an empty key.
    ASSERT_FALSE(r.key.empty()) << (world->script_errors.empty() ? "" : world->script_errors.back());
    // Compared with the damage of the plain kind and not with a fixed number, so the demo file can
    // be retuned without touching the test.
    EXPECT_FLOAT_EQ(kinds.kinds.at(r.key).damage, 2 * kinds.get(entry.file).damage);
    // The other demo projectiles of these effects live as twins.
    for (const char* file :
         {"data/entities/projectiles/kr_spill_bomb.xml", "data/entities/projectiles/kr_teleport_bolt.xml"})
        EXPECT_TRUE(kinds.get(file).needs_cpu_twin) << file;
}

}  // namespace
}  // namespace kr
