// The tick's deaths: props that explode on damage and at death, their spills
// and stains, items that die quietly, creatures counted once, and the attacker
// credited with what a death damages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviours/deaths.h"
#include "behaviours/liquid_stain.h"
#include "behaviours/status_effects.h"
#include "data/material_table.h"
#include "damage_fixture.h"
#include "entities/attacker_code.h"
#include "entities/entity_runtime.h"
#include "spells/particle_requests.h"

namespace kr {
namespace {

using test::DamageFixture;
using test::record_of_kind;

// Keeps the source word as it stood during the spawn call, because the death pass has put it back
// to 0 by the time a test can look at it.
struct Blast {
    FieldMap fields;
    int shooter = 0;
    int source_word = 0;
};

// Adds the death pass to the damage fixture. The services are replaced by recorders, so tests read
// what a death asked for from blasts, particles and handled instead of seeing it carried out. The
// death state lives here across ticks, which is what lets a test check that something happens only
// once.
struct DeathFixture : DamageFixture {
    int source_word = 0;
    DeathState deaths;
    std::vector<ExplosionRecord> explosions;
    MaterialTable materials;
    std::vector<Blast> blasts;
    std::vector<ParticleLaunch> particles;
    std::vector<int> handled;

    DeathFixture() {
        // Both liquids are marked as staining, but only water has a Stains status; acid has just
        // an Ingestion one, so the two separate wearing a status from swallowing it.
        materials.load(R"(<Materials><CellData name="air" />
            <CellData name="water" cell_type="liquid" wang_color="ff3060d0" liquid_stains="1">
              <StatusEffects><Stains><StatusEffect type="WET" /></Stains></StatusEffects></CellData>
            <CellData name="acid" cell_type="liquid" liquid_stains="1">
              <StatusEffects><Ingestion><StatusEffect type="POISONED" amount="3" /></Ingestion></StatusEffects>
            </CellData></Materials>)");
        for (std::vector<uint8_t>& marks : s.kill_marks) marks.assign(kEntitySlots, 0);
    }
    void run_deaths(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            DeathContext c{s.slots, source_word, deaths, rng};
            // The context is rebuilt every tick, so explosions a test pushes between two calls are
            // seen by the next one.
            c.recent_explosions = explosions;
            c.materials = &materials;
            c.run_stats = &stats;
            c.services.handle_entity_death = [this](int slot) { handled.push_back(slot); };
            c.services.spawn_component_projectile = [this](const FieldMap& f, double, double, int shooter) {
                // The member source_word is read here while the pass is still running, so the
                // recorder sees the value the pass has set for this blast.
                blasts.push_back({f, shooter, source_word});
            };
            c.services.push_particle = [this](const ParticleLaunch& p) { particles.push_back(p); };
            c.statuses = &statuses;
            // The qualification is needed: the member function of the same name hides the free
            // one.
            kr::run_deaths(c);
            ++s.frame;
        }
    }
    // A destructible prop with 3 hp and the components given; its slot.
    int prop(const std::map<std::string, std::map<std::string, std::string>>& components, const char* tags = "") {
        EntityState e = record_of_kind(EntityKind::body, 80, 90);
        e.hp.x = 3;
        const int id = s.add_entity(e);
        if (*tags) s.world.add_tag(id, tags);
        for (const auto& [type, fields] : components) s.world.add_component(id, type, fields);
        return s.world.find_entity(id)->gpu_slot;
    }
    std::map<std::string, double> stats;
    // Initialised from materials, so it has to be declared after it.
    StatusEffects statuses{materials, nullptr, s.world};
};

TEST(Deaths, ExplodeOnDamageOnceAndAtDeathLeavingNoCellsInACrater) {
    DeathFixture f;
    const int slot = f.prop({{"ExplodeOnDamageComponent",
                              {{"explode_on_damage_percent", "1"},
                               {"explode_on_death_percent", "0"},
                               {"config_explosion.create_cell_probability", "25"}}}});
    // This first pass sees the prop at its full 3 hp, which gives the later drop to 2 something to
    // be compared with.
    f.run_deaths();
    f.record(slot).hp.x = 2;
    f.run_deaths();
    // Damage marks the record and spawns nothing through the service, hence the empty blasts
    // below. The second drop, from 2 to 1, must leave the mark as it is.
    EXPECT_EQ(f.record(slot).x.x, 100000);
    f.record(slot).hp.x = 1;
    f.run_deaths();
    EXPECT_EQ(f.record(slot).x.x, 100000) << "once";
    EXPECT_TRUE(f.blasts.empty());

    // The explosion lies on the prop's own position and is two ticks old. It is what turns the
    // configured cell probability of 25 into 0 in the blast at death.
    f.explosions.push_back({80, 90, 40, true, f.s.frame - 2});
    f.record(slot).hp.x = -97;
    f.record(slot).st.w |= ent_flag::freed;
    // Three ticks, yet one blast: a slot that stays dead must not explode again. The blast comes
    // even though explode_on_death_percent is 0.
    f.run_deaths(3);
    ASSERT_EQ(f.blasts.size(), 1u);
    EXPECT_EQ(f.blasts[0].fields.at("create_cell_probability"), "0");
    EXPECT_FALSE(f.s.world.is_alive(f.s.slot_entities[size_t(slot)]));
}

TEST(Deaths, WaterSpilledOnThePlayerHalvedAndStainsIt) {
    DeathFixture f;
    const int slot =
        f.prop({{"MaterialInventoryComponent", {{"count_per_material_type.mix", "water:40"}}}});
    EntityState& e = f.record(slot);
    // This amount wins over the 40 in the inventory: 300.7 is cut to 300 and halved to 150
    // particles, where the inventory would have given 20.
    e.ex7.y = 300.7f;
    e.ex8.w = int32_t(attacker_code(f.s.frame, 0));
    e.st.w |= ent_flag::freed;
    f.run_deaths();
    EXPECT_EQ(f.particles.size(), 150u);
    EXPECT_EQ(f.record(0).ex8.z & 0x3f, 1);
    // The low six bits of the word hold the stain and the bits from 8 up its frame. The pass ran
    // one frame ago, since run_deaths() advances the frame afterwards.
    EXPECT_EQ(uint32_t(f.record(0).ex8.z) >> 8, uint32_t(f.s.frame - 1));

    // Acid's statuses are swallowed, not worn: its spill leaves the stain word as it was.
    const int32_t stain = f.record(0).ex8.z;
    const int acid = f.prop({{"MaterialInventoryComponent", {{"count_per_material_type.mix", "acid:10"}}}});
    f.record(acid).ex8.w = int32_t(attacker_code(f.s.frame, 0));
    f.record(acid).st.w |= ent_flag::freed;
    f.run_deaths();
    // The list still holds the 150 of the water. This prop has no amount in ex7.y, so the 10 of
    // its inventory count and are halved to 5.
    EXPECT_EQ(f.particles.size(), 155u);
    EXPECT_EQ(f.record(0).ex8.z, stain);
}

TEST(Deaths, AnItemPropDiesWithoutScriptsOrKill) {
    DeathFixture f;
    const int slot = f.prop({{"ExplodeOnDamageComponent", {{"explode_on_death_percent", "1"}}},
                             {"LuaComponent", {{"script_death", "data/die.lua"}}}},
                            "item");
    // The blast chance is 1 and a death script is present, so only the item tag can explain that
    // nothing happens and the entity stays alive.
    f.record(slot).st.w |= ent_flag::freed;
    f.run_deaths();
    EXPECT_TRUE(f.blasts.empty());
    EXPECT_TRUE(f.calls_of("death").empty());
    EXPECT_TRUE(f.s.world.is_alive(f.s.slot_entities[size_t(slot)]));
}

TEST(Deaths, ADeadCreatureCountsOnceAndItsKillerIsCredited) {
    DeathFixture f;
    f.creature(0);
    f.record(1).st.w |= ent_flag::freed;
    // The record stays flagged for all ten ticks, so a pass that did not remember the death would
    // count it ten times. The handler gets the slot, 1, not the entity id.
    f.run_deaths(10);
    EXPECT_EQ(f.stats["enemies_killed"], 1);
    EXPECT_EQ(f.handled, std::vector<int>{1});

    // A barrel killed by the player: its death blast is the player's, and what it damages is stamped so.
    const int slot = f.prop({{"ExplodeOnDamageComponent", {{"explode_on_death_percent", "1"}}}});
    f.record(slot).ex8.w = int32_t(attacker_code(f.s.frame, 0));
    f.record(slot).st.w |= ent_flag::freed;
    f.run_deaths();
    ASSERT_EQ(f.blasts.size(), 1u);
    EXPECT_EQ(f.blasts[0].shooter, f.s.world.player);
    // With the killer in slot 0 the word is 1 during the blast. It must be 0 again afterwards, or
    // later damage would be credited to the player too.
    EXPECT_EQ(f.blasts[0].source_word, 1);
    EXPECT_EQ(f.source_word, 0);
}

}  // namespace
}  // namespace kr
