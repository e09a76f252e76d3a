/*
 * Feeds hand-made contacts to run_contact_effects and checks what they cause: damage on the owner,
 * cracks, impact sounds, queued explosions and splash particles. No simulation step is needed for
 * that: a test fills p.system->hits, puts the body's settings into body_tables, calls run() and
 * then reads the entities, the physics state or what the service callbacks recorded. The creature
 * hooks are tested through run_host_physics, and forget_body and impact_sound_for are called
 * directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bodies/contact_effects.h"
#include "bodies/host_physics.h"
#include "bodies/host_physics_switches.h"
#include "bodies/physics_state.h"
#include "data/material_table.h"
#include "entities/entity_state.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr {
namespace {

// A physics state over host memory with `bodies` live records, record i owned by GPU slot i + 1.
struct Bodies {
    // The table is bound to the raw storage of these vectors, and in points at the materials
    // member. A Bodies must therefore not be copied or moved, nor these vectors resized.
    std::vector<uint8_t> host = std::vector<uint8_t>(kRigidHostBytes), shapes = std::vector<uint8_t>(kRigidShapesBytes);
    std::vector<EntityState> ents = std::vector<EntityState>(8);
    PhysicsState p;
    BodyOwners owners;
    // The fixed seed keeps effects that depend on chance the same from one run to the next.
    std::mt19937 rng{5};
    HostPhysicsSwitches sw;
    ContactEffectInputs in;
    ContactEffectServices s;
    MaterialTable materials;

    explicit Bodies(int bodies) {
        p.table = std::make_unique<RigidBodyTable>();
        p.table->bind(host.data(), shapes.data());
        p.system = std::make_unique<phys::PhysSystem>();
        *p.table->count = bodies;
        // Slot 0 gets no body, so with eight entities at most seven bodies have an owner in range.
        for (int i = 0; i < bodies; ++i) p.table->record(i).owner = i + 1;
        owners.ents = ents;
        owners.slot_count = uint32_t(ents.size());
        owners.upload = [](int, size_t, const void*, size_t) {};
        in.materials = &materials;
    }
    void run() { run_contact_effects(p, sw, in, owners, EffectRandom{&rng}, s); }
};

phys::BodyHit hit(int slot, int other, double vx, double point_speed, double relative_speed = 0) {
    phys::BodyHit h;
    h.slot = slot;
    h.other = other;
    h.x = 50;
    h.y = 60;
    h.vx = vx;
    h.relative_speed = relative_speed;
    // point_speed is in px/s while vx is in px per frame. Fields not set here, such as mass, keep
    // their defaults.
    h.point_speed = point_speed;
    return h;
}

TEST(HostPhysicsContacts, FragileBodyHurtsItsOwnerOnlyAboveItsThreshold) {
    struct Case {
        double impact;  // px/s
        int32_t damage;
    };
    for (const Case c : {Case{121, 2017}, Case{120, 0}}) {
        Bodies b(1);
        // The threshold is in px per frame at 60 frames a second: 2 x 60 = 120 px/s, and reaching
        // it exactly is not enough. With no damage_multipliers entry the factor is 1/60, and
        // damage is kept in thousandths: 121 / 60 x 1000 = 2016.7, rounded to 2017.
        b.p.table->record(0).speed_threshold = 2;
        b.p.system->hits.push_back(hit(0, -1, 0, c.impact));
        b.run();
        EXPECT_EQ(b.ents[1].x.x, c.damage) << c.impact;
        // A hit left in the list would be applied again on the next run.
        EXPECT_TRUE(b.p.system->hits.empty());
    }
}

// KR_HURTCREATURES halves a creature's hit points and KR_KILLCREATURES adds a fatal hit at their frame: a
// swimming creature is hurt like any other, a freed slot and a prop are left alone.
TEST(HostPhysicsContacts, TestHooksHurtAndKillLiveCreaturesOnly) {
    Bodies b(0);
    const std::vector<uint32_t> planes(size_t(1024) * 576 * 2, 0);
    HostPhysicsInputs in;
    in.planes = planes.data();
    in.frame = 5;
    b.sw.hurt_creatures = 5;
    b.sw.kill_creatures = 5;
    // Kinds 1 and 2 count as creatures and 4 does not. The third entry has a creature's kind, so
    // what spares it is its freed flag.
    const int32_t kinds[] = {1, 2, 1, 4};
    const int32_t flags[] = {0, ent_flag::swims, ent_flag::freed, 0};
    for (size_t i = 0; i < 4; ++i) {
        b.ents[i + 1].st.x = kinds[i];
        b.ents[i + 1].st.w = flags[i];
        b.ents[i + 1].hp.x = 10;
    }
    run_host_physics(b.p, b.sw, in, b.owners, {});
    for (size_t i = 0; i < 4; ++i) {
        const bool hit = i < 2;
        // The two hooks write to different words: hp is halved from 10 to 5, while the fatal hit
        // waits as damage in x.x, 100000 thousandths or 100 points.
        EXPECT_EQ(b.ents[i + 1].hp.x, hit ? 5.0f : 10.0f) << i;
        EXPECT_EQ(b.ents[i + 1].x.x, hit ? 100000 : 0) << i;
    }
}

// Crackable material 1 for the owners' records, and cracks that keep cracking.
void make_brittle(Bodies& b) {
    b.materials.materials.resize(2);
    b.materials.materials[1].name = "glass";
    b.materials.materials[1].props["crackability"] = "50";
    for (EntityState& e : b.ents) e.ex5.z = 2;  // material 1
    b.p.crack_settings = {1000, 100, 0, 0, 0, 0};
    b.s.cracks.crack_body_pixel = [](int, int) { return true; };
}

Crack long_crack() {
    // The energy has to outlast a single run, because a crack that ended would lower the size that
    // the test reads afterwards.
    Crack c;
    c.energy = 1000;
    c.speed = 100;
    c.has_last = true;
    c.vx = 1;
    return c;
}

TEST(HostPhysicsContacts, NoCrackStartsOrSplitsPastSixtyFour) {
    {
        Bodies b(1);
        make_brittle(b);
        // One below the limit, so the contact still adds its crack: 63 + 1 = 64.
        b.p.cracks.assign(63, long_crack());
        b.p.system->hits.push_back(hit(0, -1, 2, 0));
        b.run();
        EXPECT_EQ(b.p.cracks.size(), 64u);  // the 64th starts
    }
    {
        Bodies b(1);
        make_brittle(b);
        b.p.cracks.assign(64, long_crack());
        b.p.cracks[0].splittings = 1;
        b.p.cracks[0].splitting_energy = 999;  // splits on its first step
        b.p.system->hits.push_back(hit(0, -1, 2, 0));
        b.run();
        EXPECT_EQ(b.p.cracks.size(), 64u);  // no new crack, one child of the split left out
        EXPECT_EQ(b.p.cracks.back().splittings, 0);
    }
}

TEST(HostPhysicsContacts, TwoTouchingBodiesMakeOneSoundPair) {
    Bodies b(2);
    int played = 0;
    b.s.audio_ready = true;
    b.p.body_tables.impact_sounds[0] = {"wood", 1, 1, true};
    b.p.body_tables.impact_sounds[1] = {"metal", 1, 1, true};
    b.s.play_impact_sound = [&played](const ImpactSound&, float, float, double, double) { ++played; };
    b.in.frame = 10;
    // Both bodies report the one contact. Two calls are expected in total; playing both sounds for
    // both hits would give 4.
    b.p.system->hits = {hit(0, 1, 1, 0, 1), hit(1, 0, -1, 0, 1)};
    b.run();
    EXPECT_EQ(played, 2);
    b.in.frame = 11;  // both played on the previous frame: silent
    b.p.system->hits = {hit(0, 1, 1, 0, 1), hit(1, 0, -1, 0, 1)};
    b.run();
    EXPECT_EQ(played, 2);
}

TEST(ContactEffectSettings, DamageFactorOfTheBodyAndPartsCountForTheirMainBody) {
    Bodies b(2);
    b.p.table->record(0).speed_threshold = 1;
    b.p.body_tables.damage_multipliers[0] = 0.05;
    b.p.body_tables.part_main_body[1] = 0;  // body 1 is a part of body 0
    // The hit is on the part, but the threshold, the factor and the owner come from body 0. 200
    // px/s is above its threshold of 1 x 60, and the 10 points of damage are stored as 10000.
    b.p.system->hits = {hit(1, -1, 0, 200)};
    b.run();
    EXPECT_EQ(b.ents[1].x.x, 10000);  // 0.05 x 200 on the main body's owner
    EXPECT_EQ(b.ents[2].x.x, 0);
}

TEST(ContactEffectSettings, CollisionExplosionsBelowTheMinimumRadiusOnlyByChance) {
    struct Case {
        double mass;
        double probability;
        size_t queued;
        double radius;
    };
    // speed = 1 px/frame x 6; energy = 0.5 x 6 x mass x 2; radius = sqrt(energy).
    for (const Case c : {Case{6, 0, 1, 6}, Case{1, 0, 0, 0}, Case{1, 1, 1, 5}}) {
        // Mass 6 gives energy 36 and radius 6. Mass 1 gives energy 6 and radius 2.45, below the
        // minimum of 5: with probability 0 it is dropped, with probability 1 it is queued with the
        // radius raised to 5.
        Bodies b(1);
        CollisionExplosionSettings e;
        e.power = 2;
        e.probability = c.probability;
        // The override has to arrive unchanged among the fields of the queued explosion.
        e.overrides["config_explosion.damage"] = "4";
        b.p.body_tables.collision_explosions[0] = e;
        phys::BodyHit h = hit(0, -1, 1, 0);
        h.mass = c.mass;
        b.p.system->hits = {h};
        b.run();
        ASSERT_EQ(b.p.collision_explosions.size(), c.queued) << c.mass << " " << c.probability;
        if (!c.queued) continue;
        EXPECT_DOUBLE_EQ(b.p.collision_explosions[0].radius, c.radius);
        EXPECT_EQ(b.p.collision_explosions[0].x, 50);
        EXPECT_EQ(b.p.collision_explosions[0].fields.at("config_explosion.damage"), "4");
    }
}

TEST(ContactEffectSettings, SplashesAtMost125Particles) {
    Bodies b(1);
    // The particles are expected to carry material 1, so the table needs two rows, with the colour
    // in the second.
    b.materials.materials.resize(2);
    b.materials.materials[1].graphics_color = 0xff3366ffu;
    b.p.body_tables.collision_splashes[0] = {100, 1, 400};
    std::vector<ParticleRequest> particles;
    b.s.push_particle = [&](const ParticleRequest& r) { particles.push_back(r); };
    b.p.system->hits = {hit(0, -1, 2, 0)};
    b.run();
    ASSERT_EQ(particles.size(), size_t(kSplashParticlesMax));
    EXPECT_EQ(particles[0].material, 1);
    EXPECT_EQ(particles[0].kind, particle_kind::visual);
    EXPECT_FLOAT_EQ(particles[0].gravity, 0.1f);
    EXPECT_EQ(particles[0].colour & kParticleColourMask, 0x3366ffu);
    // A slow contact does not splash.
    particles.clear();
    b.p.system->hits = {hit(0, -1, 0.01, 0)};
    b.run();
    EXPECT_TRUE(particles.empty());
}

TEST(BodyMaterialBehaviour, ForgetBodyEmptiesEveryTable) {
    PhysicsState p;
    // These tables are keyed by the record index, so an entry left behind would apply to the next
    // body that takes index 3. Writing through the brackets creates an entry even when the value
    // is a default one.
    p.body_tables.materials[3] = 1;
    p.body_tables.impact_sounds[3] = {};
    p.body_tables.damage_multipliers[3] = 1;
    p.pixel_removals.add(3, 1, 5);
    p.forget_body(3);
    EXPECT_TRUE(p.body_tables.materials.empty() && p.body_tables.impact_sounds.empty() &&
                p.body_tables.damage_multipliers.empty() && p.pixel_removals.pending.empty() &&
                p.pixel_removals.report_frame.empty());
}

TEST(ContactEffectSettings, ImpactSoundVolumeIsSizeTimesWeight) {
    // The volume is 1.5 x 2.0 = 3.0.
    const ImpactSound s = impact_sound_for(BodyImpactSound{"glass", 1.5f, 2.0f, false, -100}, 3, 4);
    EXPECT_EQ(s.event, "glass");
    EXPECT_FLOAT_EQ(s.volume, 3.0f);
    EXPECT_FLOAT_EQ(s.speed, 300.0f);
    EXPECT_FALSE(s.soft);
}

}  // namespace
}  // namespace kr
