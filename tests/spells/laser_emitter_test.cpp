// Laser beams: when they are on, where they stop, what they cut, whom they hurt
// and the particles they leave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "beam_fixture.h"
#include "spells/effect_generators.h"
#include "spells/laser_emitters.h"

namespace kr {
namespace {

using test::BeamFixture;

// Fires beams from a fixture entity and checks the cell edits, particles, creature records and
// generator state they leave. The tests fill cells and creatures, add a LaserEmitterComponent,
// then call update_laser_emitters with a bound twin and the entity's record. A beam starts at
// (100.5, 50.5) and its end decides both where the particles stop and which creatures it can
// reach. The laser generator is shared by the whole process, so a test that predicts draws copies
// its state just before the update.
TEST(LaserEmitter, IsOnWithoutIsEmittingOrBeforeItsEndFrame) {
    struct Case {
        std::map<std::string, std::string> fields;
        int frame;
        bool on;
    };
    // A missing is_emitting counts as on, as do "1" and "true", whatever the end frame is. Other
    // texts such as "yes" count as off, and then the beam is on while frame < emit_until_frame: 99
    // is on and 100 is off for an end frame of 100. Negative frames follow the same comparison, so
    // -5 is on before -1.
    const Case cases[] = {
        {{}, 5, true},
        {{{"is_emitting", "1"}}, 5, true},
        {{{"is_emitting", "true"}, {"emit_until_frame", "0"}}, 5, true},
        {{{"is_emitting", "0"}}, 0, false},
        {{{"is_emitting", "0"}, {"emit_until_frame", "-1"}}, -5, true},
        {{{"is_emitting", "0"}, {"emit_until_frame", "100"}}, 50, true},
        {{{"is_emitting", "0"}, {"emit_until_frame", "100"}}, 99, true},
        {{{"is_emitting", "0"}, {"emit_until_frame", "100"}}, 100, false},
        {{{"is_emitting", "yes"}, {"emit_until_frame", "100"}}, 100, false},
    };
    for (const Case& c : cases) EXPECT_EQ(laser_is_on(c.fields, c.frame), c.on) << "frame " << c.frame;

    BeamFixture f;
    f.ctx.frame = 100;
    f.world.add_component(f.entity, "LaserEmitterComponent",
                          {{"is_emitting", "0"}, {"emit_until_frame", "100"}, {"laser.max_length", "5"}});
    // The same boundary through the full update: frame 100 with end frame 100 must leave no
    // particle.
    update_laser_emitters(f.ctx, f.twins.bind(f.entity, 3, 9), f.record());
    EXPECT_TRUE(f.particles.empty());
}

// The beam from (100.5, 50.5) along +x passes smoke and flame and stops at the cell at x 110.
TEST(LaserEmitter, StopsAtTheFirstSolidOrLiquidAndCutsOnlyWhenStrongEnough) {
    struct Case {
        const char* stopper;
        const char* durability;  // laser.max_cell_durability_to_destroy
        const char* damage;      // laser.damage_to_cells
        const char* radius;      // laser.beam_radius
        size_t edits_before;     // records already in the list
        std::vector<float> cut_radii;
    };
    // A cut needs two things: the truncated durability limit K must reach the material's
    // durability, and 100 hp less the damage must be below 1. So 5.9 becomes K 5 and matches the
    // rock's 5, damage 99.5 leaves 0.5 and cuts, and 99 leaves 1 and does not. The first record
    // has radius 0.75; a beam radius of 2 adds a second of 2.5. With 249 records already in the
    // list one more fits, so the second is dropped.
    const Case cases[] = {
        {"rock", "5.9", "100", "2", 0, {0.75f, 2.5f}},
        {"rock", "5", "99.5", "0.5", 0, {0.75f}},  // a radius of 0.5 adds no second record
        {"rock", "5", "99", "2", 0, {}},           // hp 100 - 99 is not below 1
        {"rock", "4.9", "100", "2", 0, {}},        // K 4 below the rock's durability 5
        {"rock", "9", "50", "2", 0, {}},           // hp 100 - 50 stays
        {"water", "0", "100", "0", 0, {0.75f}},    // no durability: K 0 is enough
        {"rock", "5", "100", "2", 249, {0.75f}},
    };
    for (const Case& c : cases) {
        BeamFixture f;
        f.edits.resize(c.edits_before);
        f.set_cell(103, 50, "smoke");
        f.set_cell(105, 50, "flame");
        f.set_cell(110, 50, c.stopper);
        // A second rock behind the stopper would show up as a longer particle trail if the beam
        // ran on.
        f.set_cell(112, 50, "rock");
        // The chance is compared with a draw modulo 101, which is 0 to 100, so 101 makes each step
        // leave a particle and the particle count gives the beam's length.
        f.world.add_component(f.entity, "LaserEmitterComponent",
                              {{"laser.max_length", "30"},
                               {"laser.max_cell_durability_to_destroy", c.durability},
                               {"laser.damage_to_cells", c.damage},
                               {"laser.beam_radius", c.radius},
                               {"laser.beam_particle_chance", "101"}});
        update_laser_emitters(f.ctx, f.twins.bind(f.entity, 3, 9), f.record());

        const std::string label = std::string(c.stopper) + " K " + c.durability + " damage " + c.damage;
        std::vector<float> radii;
        for (size_t i = c.edits_before; i < f.edits.size(); ++i) {
            const EditRecord& r = f.edits[i];
            EXPECT_EQ(r.x, 110.5f);
            EXPECT_EQ(r.y, 50.5f);
            // The edit carries K cut to a whole number, so "5.9" arrives as 5.
            EXPECT_EQ(r.mode_a, float(std::trunc(std::atof(c.durability))));
            EXPECT_EQ(r.mode, 0.0f);
            EXPECT_EQ(r.material, 0.0f);
            EXPECT_EQ(r.rate, 0.0f);
            EXPECT_EQ(r.mode_b, 0.0f);
            radii.push_back(r.radius);
        }
        EXPECT_EQ(radii, c.cut_radii) << label;
        // Cut or not, the beam ends at the stopping cell's centre: particles at d = 0..10.
        ASSERT_EQ(f.particles.size(), 11u) << label;
        EXPECT_DOUBLE_EQ(f.particles.back().x, 110.5);
        EXPECT_DOUBLE_EQ(f.particles.back().y, 50.5);
    }
}

TEST(LaserEmitter, MaxLengthZeroExaminesTheOriginCellOnly) {
    for (const bool rock_at_origin : {true, false}) {
        BeamFixture f;
        f.set_cell(rock_at_origin ? 100 : 101, 50, "rock");
        // laser.max_length is left out and acts as 0. The beam still examines the cell it starts
        // in and leaves one particle there, but a rock one cell further stays untouched.
        f.world.add_component(f.entity, "LaserEmitterComponent",
                              {{"laser.max_cell_durability_to_destroy", "5"},
                               {"laser.damage_to_cells", "100"},
                               {"laser.beam_particle_chance", "101"}});
        update_laser_emitters(f.ctx, f.twins.bind(f.entity, 3, 9), f.record());
        EXPECT_EQ(f.edits.size(), rock_at_origin ? 1u : 0u);
        ASSERT_EQ(f.particles.size(), 1u);
        EXPECT_DOUBLE_EQ(f.particles[0].x, 100.5);
    }
}

TEST(LaserEmitter, AnEndlessBeamStopsAtTheLongestLength) {
    BeamFixture f;
    f.ctx.cells = nullptr;  // nothing read back: every cell is empty
    f.record().rotation = 0.5;
    f.world.add_component(f.entity, "LaserEmitterComponent",
                          {{"laser.max_length", "1e9"}, {"laser.beam_particle_chance", "101"}});
    update_laser_emitters(f.ctx, f.twins.bind(f.entity, 3, 9), f.record());
    // The length 1e9 is cut to kLaserMaxLength. Particles lie one unit apart with both ends
    // included, so 4096 units give 4097 of them.
    ASSERT_EQ(f.particles.size(), size_t(kLaserMaxLength) + 1);
    // The rotation is in radians and turns the beam about its origin, so the last particle is 4096
    // units along (cos 0.5, sin 0.5).
    EXPECT_NEAR(f.particles.back().x, 100.5 + 4096 * std::cos(0.5), 1e-9);
    EXPECT_NEAR(f.particles.back().y, 50.5 + 4096 * std::sin(0.5), 1e-9);
}

TEST(LaserEmitter, ParticlesTakeTheChanceAndTheMaterialsColour) {
    struct Case {
        const char* type;
        uint32_t colour;
    };
    // A type that names no material, and an empty type, both fall back to the colour 0xFF60E0.
    for (const Case c :
         {Case{"water", 0x2040C0u}, Case{"glow", 0x10E020u}, Case{"nothing", 0xFF60E0u}, Case{"", 0xFF60E0u}}) {
        BeamFixture f;
        f.world.add_component(f.entity, "LaserEmitterComponent",
                              {{"laser.max_length", "40"},
                               {"laser.beam_particle_type", c.type},
                               {"laser.beam_particle_chance", "30.9"}});
        // A copy, taken before the update moves the shared generator on. Replaying its draws gives
        // the exact positions to expect.
        EffectLcg expected = effect_generators().laser;
        std::vector<double> xs;
        // One draw for each d from 0 to 40, kept or not. The chance 30.9 is cut to 30, so the
        // remainders 0 to 29 leave a particle.
        for (int d = 0; d <= 40; ++d)
            if (expected.draw() % 101 < 30) xs.push_back(100.5 + d);
        update_laser_emitters(f.ctx, f.twins.bind(f.entity, 3, 9), f.record());
        ASSERT_EQ(f.particles.size(), xs.size()) << c.type;
        for (size_t i = 0; i < xs.size(); ++i) {
            EXPECT_DOUBLE_EQ(f.particles[i].x, xs[i]);
            EXPECT_EQ(f.particles[i].colour, c.colour) << c.type;
        }
        // Equal states show that the update made exactly those 41 draws; an extra or skipped draw
        // would shift later beams.
        EXPECT_EQ(effect_generators().laser.state, expected.state);
    }
}

// The beam runs from (100.5, 50.5) to the rock's centre (110.5, 50.5).
TEST(LaserEmitter, HurtsTheCreaturesWhoseBoxHoldsTheBeamsNearestPoint) {
    BeamFixture f;
    f.set_cell(110, 50, "rock");
    // This creature stands on the beam but is the shooter, so it has to stay unhurt.
    const int shooter = f.creature(1, 105, 50);
    f.creature(2, 106, 51);              // on the beam
    f.creature(3, 112.5, 50);            // box [110.5, 114.5]: holds the end on its edge
    f.creature(4, 113, 50);              // box [111, 115]: only beyond the end
    f.creature(5, 106, 56);              // box [53, 59]: misses the beam
    f.creature(6, 104, 50, {"mortal"});  // not hittable
    f.creature(0, 107, 50);              // the player
    f.creature(7, 103, 50);
    f.ents[7].st.w = ent_flag::freed;
    // This factor doubles the damage for slot 2, which gives 500 below where slots 0 and 3 get
    // 250.
    f.ents[2].ex9.x = 2;
    // Two ProjectileComponents name different shooters. Slot 1 is spared only if the later one
    // counts, since 77 is not its entity.
    f.world.add_component(f.entity, "ProjectileComponent", {{"mWhoShot", "77"}});
    f.world.add_component(f.entity, "ProjectileComponent", {{"mWhoShot", std::to_string(shooter)}});
    f.world.add_component(f.entity, "LaserEmitterComponent",
                          {{"laser.max_length", "30"}, {"laser.damage_to_entities", "0.25"}});
    update_laser_emitters(f.ctx, f.twins.bind(f.entity, 3, 9), f.record());
    // One write for each creature hurt, in slot order. Damage 0.25 arrives as 250 in the record.
    EXPECT_EQ(f.ent_writes, (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(f.ents[0].x.x, 250);
    EXPECT_EQ(f.ents[2].x.x, 500);
    EXPECT_EQ(f.ents[3].x.x, 250);
    for (size_t slot : {1, 4, 5, 6, 7}) EXPECT_EQ(f.ents[slot].x.x, 0) << slot;
}

}  // namespace
}  // namespace kr
