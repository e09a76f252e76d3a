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
    std::vector<uint8_t> host = std::vector<uint8_t>(kRigidHostBytes), shapes = std::vector<uint8_t>(kRigidShapesBytes);
    std::vector<EntityState> ents = std::vector<EntityState>(8);
    PhysicsState p;
    BodyOwners owners;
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
        b.p.table->record(0).speed_threshold = 2;
        b.p.system->hits.push_back(hit(0, -1, 0, c.impact));
        b.run();
        EXPECT_EQ(b.ents[1].x.x, c.damage) << c.impact;
        EXPECT_TRUE(b.p.system->hits.empty());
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
    b.s.impact_sound_for = [](int body, double vx, double) {
        return std::optional<ImpactSound>(ImpactSound{body == 0 ? "wood" : "metal", 1, float(std::abs(vx) * 60), true});
    };
    b.s.play_impact_sound = [&played](const ImpactSound&, float, float, double, double) { ++played; };
    b.in.frame = 10;
    b.p.system->hits = {hit(0, 1, 1, 0, 1), hit(1, 0, -1, 0, 1)};
    b.run();
    EXPECT_EQ(played, 2);
    b.in.frame = 11;  // both played on the previous frame: silent
    b.p.system->hits = {hit(0, 1, 1, 0, 1), hit(1, 0, -1, 0, 1)};
    b.run();
    EXPECT_EQ(played, 2);
}

}  // namespace
}  // namespace kr
