// The effect pass of projectile twins: the component-stamp gate, the
// ExplosionComponent timers and their explosion hook, the order of the later
// steps, and the end of a twin's GPU projectile.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "entities/entity_test_support.h"
#include "spells/effect_components.h"
#include "spells/effect_generators.h"
#include "spells/projectile_twin.h"
#include "spells/twin_mirror.h"

namespace kr {
namespace {

// Runs the real effect pass against a small world and records what it causes. Spawned explosions
// and the two later steps append to one trace, so a single comparison checks both what ran and in
// which order. The lambdas capture this and ctx holds the address of world, so a copied or moved
// fixture would still act on the original; each test builds its own in place.
struct EffectFixture {
    EntityRuntime world{nullptr, nullptr};
    EffectContext ctx;
    ProjectileTwin twin;
    std::vector<std::string> trace;  // steps run and explosions spawned, in order

    EffectFixture() {
        ctx.world = &world;
        ctx.frame = 100;
        // The hook leads back into the real firing code, so a due timer goes through the whole
        // path and just the final spawn is recorded.
        ctx.explosion_hook = [this](int entity, int component) { fire_explosion_component(ctx, entity, component); };
        ctx.spawn_component_projectile = [this](const std::map<std::string, std::string>& fields, double x, double y,
                                                int shooter) {
            // The map iterates in key order, so the fields come out sorted whatever order a test
            // lists them in. Entity ids are not fixed numbers, so the shooter is reduced to 1 when
            // it is the twin's entity and 0 otherwise.
            std::string line = "boom";
            for (const auto& [name, value] : fields) line += " " + name + "=" + value;
            trace.push_back(line + " at " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " by " +
                            std::to_string(shooter == twin.entity));
        };
        ctx.steps.material_suckers = [this](EffectContext&, ProjectileTwin&, const EntityRecord&) {
            trace.push_back("suckers");
        };
        ctx.steps.magic_conversion = [this](EffectContext&, ProjectileTwin&, const EntityRecord&) {
            trace.push_back("conversion");
        };
        twin.entity = world.create_entity("twin");
        world.find_entity(twin.entity)->x = 12;
        world.find_entity(twin.entity)->y = 34;
    }
    int timer(std::map<std::string, std::string> fields) {
        // emplace leaves an existing key alone, so a test could pass its own trigger; the returned
        // id is that of the component, not of the entity.
        fields.emplace("trigger", "ON_TIMER");
        return world.add_component(twin.entity, "ExplosionComponent", fields);
    }
    void pass() { update_effect_components(ctx, twin, *world.find_entity(twin.entity)); }
    // The index operator inserts an empty value for a missing key. Tests that check a field's
    // absence therefore use count on the map instead.
    std::string field(int component, const char* name) { return world.find_component(component)->fields[name]; }
};

TEST(EffectPass, TheGateFollowsTheComponentStamp) {
    EffectFixture f;
    // A sprite is no effect component, so the gate stays shut, yet the pass still has to store the
    // stamp it looked at.
    f.world.add_component(f.twin.entity, "SpriteComponent", {});
    f.pass();
    EXPECT_FALSE(f.twin.has_effect_components);
    EXPECT_EQ(f.twin.effects_stamp, f.world.find_entity(f.twin.entity)->component_stamp);
    EXPECT_TRUE(f.trace.empty());

    // The change comes after a pass has already stored a closed gate, so the second pass must
    // notice the new component and look again.
    f.world.add_component(f.twin.entity, "ArcComponent", {});
    f.pass();
    EXPECT_TRUE(f.twin.has_effect_components);
    EXPECT_EQ(f.trace, (std::vector<std::string>{"suckers", "conversion"}));
    EXPECT_TRUE(is_effect_component_type("MagicConvertMaterialComponent"));
    EXPECT_FALSE(is_effect_component_type("ProjectileComponent"));
}

// Arming sets the trigger frame to the current frame plus the timeout, 100 + 20 = 120, plus the
// random offset. With "1" the draw is taken mod 2, giving 120 or 121; "4 frames" is read as 4, so
// mod 5 gives 120 to 124. Missing, zero and negative values add nothing but still use up one draw,
// which keeps the generator's sequence independent of the field.
TEST(EffectPass, TimersArmWithTheirOffsetAndAdvanceTheGenerator) {
    struct Case {
        const char* random;  // timeout_frames_random; null: missing
        int spread;          // the offset is the draw mod spread, 0 for none
    };
    for (const Case c : {Case{nullptr, 0}, Case{"1", 2}, Case{"0", 0}, Case{"-3", 0}, Case{"4 frames", 5}}) {
        EffectFixture f;
        std::map<std::string, std::string> fields{{"timeout_frames", "20"}};
        if (c.random) fields["timeout_frames_random"] = c.random;
        const int boom = f.timer(fields);
        // The generator is shared and keeps its state from earlier tests, so the expectation comes
        // from a copy taken before the pass, not from a fixed seed.
        EffectLcg expected = effect_generators().timer;
        const int r = expected.draw();
        f.pass();
        EXPECT_EQ(effect_generators().timer.state, expected.state) << (c.random ? c.random : "missing");
        EXPECT_EQ(f.field(boom, "mTimerTriggerFrame"), std::to_string(120 + (c.spread ? r % c.spread : 0)));
        EXPECT_EQ(f.trace, (std::vector<std::string>{"suckers", "conversion"}));  // not fired yet
    }
}

// Explosions with another trigger or none must neither get a trigger frame nor take a draw,
// because an extra draw would shift the offsets of later timers.
TEST(EffectPass, OnlyOnTimerExplosionsAreArmed) {
    EffectFixture f;
    const int on_death = f.world.add_component(f.twin.entity, "ExplosionComponent", {{"trigger", "ON_DEATH"}});
    const int untriggered = f.world.add_component(f.twin.entity, "ExplosionComponent", {});
    const EffectLcg before = effect_generators().timer;
    f.pass();
    EXPECT_EQ(effect_generators().timer.state, before.state);
    EXPECT_EQ(f.world.find_component(on_death)->fields.count("mTimerTriggerFrame"), 0u);
    EXPECT_EQ(f.world.find_component(untriggered)->fields.count("mTimerTriggerFrame"), 0u);
}

TEST(EffectPass, AFiredTimerKillsAndEndsThePassUnlessKillEntityIsZero) {
    EffectFixture f;
    // This timer is armed for 100 + 0 and is due in the same pass. kill_entity 0 lets the entity
    // live on, so the loop reaches the next timer.
    f.timer({{"timeout_frames", "0"}, {"kill_entity", "0"}, {"config_explosion.explosion_radius", "4"}});
    // A trigger frame equal to the current frame is already due. Without kill_entity the explosion
    // kills its entity.
    f.timer({{"mTimerTriggerFrame", "100"}, {"config_explosion.damage", "2"}});
    // The trigger frame -1 counts as not armed. With timeout 0 this one would fire at 100 too, so
    // its absence from the trace shows that the pass ended at the kill.
    f.timer({{"mTimerTriggerFrame", "-1"}, {"timeout_frames", "0"}, {"config_explosion.damage", "3"}});
    f.ctx.log = true;
    testing::internal::CaptureStdout();
    f.pass();
    const std::string out = testing::internal::GetCapturedStdout();
    // Both due timers fire in list order; the second kills the entity, so neither the third nor a later step runs.
    EXPECT_EQ(f.trace,
              (std::vector<std::string>{"boom explosion_radius=4 at 12,34 by 1", "boom damage=2 at 12,34 by 1"}));
    EXPECT_FALSE(f.world.is_alive(f.twin.entity));
    // Each fired component is removed, even on the killed entity, which leaves the third.
    EXPECT_EQ(f.world.get_components(f.twin.entity, "ExplosionComponent", "", true).size(), 1u);
    const std::string line = "frame 100: ExplosionComponent of " + std::to_string(f.twin.entity) + " at (12, 34)\n";
    EXPECT_EQ(out, line + line);
}

TEST(EffectPass, ASurvivingEntityGoesOnWithTheLaterSteps) {
    EffectFixture f;
    const int boom = f.timer({{"timeout_frames", "0"}, {"kill_entity", "0"}});
    f.pass();
    EXPECT_TRUE(f.world.is_alive(f.twin.entity));
    EXPECT_EQ(f.world.find_component(boom), nullptr);
    EXPECT_EQ(f.trace, (std::vector<std::string>{"boom at 12,34 by 1", "suckers", "conversion"}));
    fire_explosion_component(f.ctx, f.twin.entity, boom);  // gone: nothing happens
    EXPECT_EQ(f.trace.size(), 3u);
}

// A slot can be reused while an old twin still refers to it, so the twin's serial must match the
// one in the slot's d.w before anything is written. With 41 in the slot, serial 40 writes nothing
// and serial 41 clears one word.
TEST(EffectPass, EndingATwinsProjectileFreesOnlyItsOwnSlot) {
    std::vector<FProj> slots(kProjectileSlots);
    slots[7].d.w = 41;
    std::vector<std::pair<uint64_t, uint32_t>> writes;
    TwinServices services;
    services.read = slots.data();
    services.write_fx_state = [&](uint64_t offset, const void* bytes, size_t size) {
        ASSERT_EQ(size, 4u);
        uint32_t v;
        std::memcpy(&v, bytes, 4);
        writes.emplace_back(offset, v);
    };
    EffectContext ctx;
    ctx.twins = &services;
    ProjectileTwin twin;
    twin.slot = 7;
    twin.serial = 40;  // the slot went to another projectile
    end_twin_gpu_projectile(ctx, twin);
    EXPECT_TRUE(writes.empty());
    twin.serial = 41;
    end_twin_gpu_projectile(ctx, twin);
    // The slots start at byte 16 and take 96 bytes each, so the word at byte 60 of slot 7 lies at
    // 16 + 672 + 60 = 748.
    EXPECT_EQ(writes, (std::vector<std::pair<uint64_t, uint32_t>>{{16 + 96 * 7 + 60, 0}}));
}

}  // namespace
}  // namespace kr
