/*
 * Applies materials to one rigid body and checks where their properties end up: the sleep
 * conversion in the physics system, the sink flag in both the record and the physics slot, and the
 * sounds, splashes and explosions in maps keyed by body. Each case adds materials to a fixture
 * first, because their order fixes the indexes it expects, then applies one by name and reads the
 * results back. Applying again replaces or erases what the earlier material left.
 */
#include "physics/body_material.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/fixtures/added_material.h"
#include "data/material_table.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace {

using Props = std::map<std::string, std::string, std::less<>>;

// One body of an attached table over host memory, and materials added by the cases.
struct Body {
    std::vector<uint32_t> host = std::vector<uint32_t>(kr::kRigidHostBytes / 4);
    std::vector<uint32_t> shape_words = std::vector<uint32_t>(kr::kRigidShapeWords);
    kr::RigidBodyTable table;
    kr::phys::PhysSystem phys;
    kr::MaterialTable materials;
    kr::BodyTables tables;
    int body = -1;

    // The table is bound to its memory and given the physics system before the body is added, so
    // that the new body can be written to both. The table keeps a pointer to this object's own
    // phys, so a copied fixture would still refer to the first one's.
    Body() {
        table.bind(host.data(), shape_words.data());
        table.phys = &phys;
        const std::vector<uint32_t> px(16, 0xFF000000u);
        body = table.add_body(table.add_shape(*kr::make_rigid_shape(px.data(), 4, 4)), 1, 0, 0, 10, 10);
    }
    void add(const std::string& name, Props props = {}) { kr::test::add_test_material(materials, name, std::move(props)); }
    void apply(const std::string& name, int pixels = 100) {
        apply_body_material(tables, table, materials, body, materials.find(name), pixels);
    }
    kr::phys::ConversionBlock conversion() const { return phys.get_conversion(body); }
};

TEST(BodyMaterialBehaviour, BreakToMaterialFallsBackToRottenMeat) {
    struct Case {
        const char* break_to;  // nullptr: no solid_break_to_type
        bool rotten_meat;
        int expected;  // material index
    };
    // Materials: 0 air, 1 stone, 2 the body's own, 3 rotten_meat when present.
    for (const Case c : {Case{nullptr, true, 3}, Case{nullptr, false, -1}, Case{"air", true, 3}, Case{"stone", true, 1},
                         Case{"nothing", false, -1}}) {
        Body b;
        b.add("air");
        b.add("stone");
        Props props;
        // The property is left out for nullptr, since a std::string can't be built from a null
        // pointer.
        if (c.break_to) props["solid_break_to_type"] = c.break_to;
        props["solid_on_sleep_convert"] = "1";
        b.add("wood", props);
        // Added last, so that leaving it out doesn't shift the body's own material from index 2.
        if (c.rotten_meat) b.add("rotten_meat");
        b.apply("wood");
        EXPECT_EQ(b.conversion().conversion_target, c.expected) << (c.break_to ? c.break_to : "-") << c.rotten_meat;
        EXPECT_EQ(b.conversion().material, 2);
        EXPECT_EQ(b.conversion().sleep_convert, 1);
        EXPECT_EQ(b.tables.material_of(b.body), 2);
    }
}

TEST(BodyMaterialBehaviour, NoMaterialGetsOnlyItsSleepConversion) {
    Body b;
    b.add("air");
    b.add("rotten_meat");
    // Entries as an earlier material would leave them, so the empty maps below show that the call
    // erases them.
    b.tables.materials[b.body] = 7;
    b.tables.impact_sounds[b.body] = {};
    b.tables.collision_splashes[b.body] = {};
    b.tables.collision_explosions[b.body] = {};
    apply_body_material(b.tables, b.table, b.materials, b.body, nullptr, 50);
    EXPECT_EQ(b.conversion().material, -1);
    EXPECT_EQ(b.conversion().sleep_convert, 0);
    // The fallback to rotten_meat, index 1 here, applies even when there is no material.
    EXPECT_EQ(b.conversion().conversion_target, 1);
    EXPECT_TRUE(b.tables.materials.empty());
    EXPECT_TRUE(b.tables.impact_sounds.empty());
    EXPECT_TRUE(b.tables.collision_splashes.empty());
    EXPECT_TRUE(b.tables.collision_explosions.empty());
}

TEST(BodyMaterialBehaviour, SplashNeedsAMaterialAndPower) {
    struct Case {
        const char* splash;
        const char* power;
        bool entry;
    };
    // Lava is never added, so its name finds no material; a power of 0 and a missing power both
    // leave the body without a splash.
    for (const Case c : {Case{"water", "2", true}, Case{"lava", "2", false}, Case{"water", "0", false},
                         Case{"water", nullptr, false}}) {
        Body b;
        b.add("air");
        b.add("water");
        Props props{{"solid_on_collision_material", c.splash}};
        if (c.power) props["solid_on_collision_splash_power"] = c.power;
        b.add("ice", props);
        b.apply("ice", 30);
        ASSERT_EQ(b.tables.collision_splashes.count(b.body), c.entry ? 1u : 0u) << c.splash << c.power;
        // Only the first case has an entry to read; at() would throw for the others.
        if (!c.entry) continue;
        const kr::CollisionSplash& s = b.tables.collision_splashes.at(b.body);
        EXPECT_EQ(s.power, 2.0);
        EXPECT_EQ(s.material, 1);
        EXPECT_EQ(s.pixels, 30);
    }
}

TEST(BodyMaterialBehaviour, ExplosionSoundAndSinkFromTheProperties) {
    Body b;
    b.add("air");
    b.add("powder", {{"solid_on_collision_explode", "1"},
                     {"explosion.cell_explosion_power", "3"},
                     {"explosion.cell_explosion_radius_max", "40"},
                     {"solid_go_through_sand", "1"},
                     {"audio_physics_material_solid", "wood_solid"},
                     {"audio_size_multiplier", "1.5"},
                     {"audio_is_soft", "1"}});
    // The pixel count feeds the sound's weight: 250 pixels come out as 2.5 below.
    b.apply("powder", 250);
    const kr::CollisionExplosionSettings& e = b.tables.collision_explosions.at(b.body);
    EXPECT_EQ(e.power, 3.0);
    // Neither the minimum radius nor the probability is among the properties, so 5 and 0 are the
    // defaults.
    EXPECT_EQ(e.radius_min, 5.0);
    EXPECT_EQ(e.radius_max, 40.0);
    EXPECT_EQ(e.probability, 0.0);
    // Only the explosion properties that were given are carried over, still as text, with their
    // names now starting config_explosion.
    EXPECT_EQ(e.overrides, (std::map<std::string, std::string>{{"config_explosion.cell_explosion_power", "3"},
                                                               {"config_explosion.cell_explosion_radius_max", "40"}}));
    EXPECT_NE(b.table.record(b.body).flags & kr::rigid_flag::sink, 0u);
    EXPECT_TRUE(b.phys.slots[size_t(b.body)].sink);
    const kr::BodyImpactSound& s = b.tables.impact_sounds.at(b.body);
    EXPECT_EQ(s.event, "wood_solid");
    EXPECT_FLOAT_EQ(s.size_multiplier, 1.5f);
    EXPECT_FLOAT_EQ(s.weight, 2.5f);
    EXPECT_TRUE(s.soft);
    EXPECT_EQ(s.last_frame, -100);

    // Without solid_on_collision_explode the old explosion entry goes.
    b.add("plain");
    b.apply("plain");
    EXPECT_TRUE(b.tables.collision_explosions.empty());
    // Unlike the explosion, the sound entry stays for a material without audio properties, with an
    // empty event.
    EXPECT_EQ(b.tables.impact_sounds.at(b.body).event, "");
}

TEST(BodyMaterialBehaviour, ForgetEmptiesEveryTable) {
    kr::BodyTables t;
    t.materials[4] = 1;
    t.collision_explosions[4] = {};
    t.collision_splashes[4] = {};
    t.impact_sounds[4] = {};
    t.damage_multipliers[4] = 0.5;
    t.part_main_body[4] = 2;
    // Here 4 is the value and not the key; forget erases by key, so this entry survives.
    t.part_main_body[5] = 4;
    t.forget(4);
    EXPECT_TRUE(t.materials.empty() && t.collision_explosions.empty() && t.collision_splashes.empty() &&
                t.impact_sounds.empty() && t.damage_multipliers.empty());
    EXPECT_EQ(t.part_main_body.size(), 1u);  // another body's entry stays
}

}  // namespace
