// Projectiles the host moves: the velocity step's order (gravity, friction,
// cap), the written fields, record and upload, the rock that stops them, and
// the slots the pass leaves alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "behaviours/gpu_slots_fixture.h"
#include "data/material_gpu.h"
#include "spells/frame/host_projectiles.h"

namespace kr {
namespace {

// Runs one step of the host's projectile pass over a small entity world, its slot records and a
// window of material cells, then compares positions, velocity fields and uploads. Flight owns the
// setup: its constructor fills slot 0, add puts a projectile with its components in the next slot,
// and tick passes slots and cells to move_host_projectiles. Cells, components and record changes
// must be in place before tick, because the checks read what that single step left in the world
// and in host[1].
constexpr int32_t kOriginX = -100, kOriginY = 50;  // world cell of the read-back's first word
constexpr uint32_t kRock = 1;

struct Flight {
    test::SlotsFixture f;
    // One word per cell, 1024 to a row, so world cell (x, y) sits at (y - kOriginY) * 1024 + (x -
    // kOriginX). Words start as material 0, whose record stays zero, so nothing blocks a
    // projectile until a test writes kRock.
    std::vector<uint32_t> cells = std::vector<uint32_t>(1024 * 576, 0);
    std::vector<uint32_t> records = std::vector<uint32_t>(2 * kMaterialRecordWords, 0);

    Flight() {
        records[kRock * kMaterialRecordWords + 1] = kMatKindStatic;
        f.add(test::record_of_kind(EntityKind::player));  // slot 0, which the pass never moves
    }

    // A host-moved projectile at (x, y) whose velocity and projectile fields are given.
    int add(double x, double y, std::map<std::string, std::string> velocity,
            std::map<std::string, std::string> projectile = {}) {
        EntityState e = test::record_of_kind(EntityKind::part, float(x), float(y));
        e.st.w = ent_flag::special;
        const int id = f.add_entity(e);
        // The world keeps doubles while the slot got floats. Setting both lets a test compare an
        // unmoved 99.9 exactly.
        f.world.find_entity(id)->x = x;
        f.world.find_entity(id)->y = y;
        f.world.add_component(id, "VelocityComponent", velocity);
        f.world.add_component(id, "ProjectileComponent", projectile);
        return id;
    }

    void tick() {
        const CellTestView view{cells.data(), kOriginX, kOriginY, kOriginX, kOriginY, records};
        move_host_projectiles(f.slots, view, 2);
    }

    std::string field(int id, const char* name) {
        // front() needs at least one VelocityComponent on the entity, which add provides.
        const int c = f.world.get_components(id, "VelocityComponent", "", true).front();
        return f.world.find_component(c)->fields[name];
    }
};

TEST(TickEntityPasses, ProjectileVelocityGravityThenFrictionThenCap) {
    struct Case {
        double vy, expected;
        const char* text;
    };
    // The first case fits gravity 400 and friction 0.55 per second: 1000 + 400 / 60 = 1006.667,
    // times (1 - 0.55 / 60) gives 997.4389. Friction before gravity would give 997.5, so the value
    // pins the order. The second reaches about 1492.9 and is capped to 1000.
    for (const Case& c : {Case{1000, 997.4389, nullptr}, Case{1500, 1000, "1000.000000"}}) {
        Flight fl;
        const int id = fl.add(10, 100, {{"mVelocity.y", std::to_string(c.vy)}});
        fl.tick();
        const double vy = std::atof(fl.field(id, "mVelocity.y").c_str());
        EXPECT_NEAR(vy, c.expected, 1e-3) << c.vy;
        if (c.text) {
            EXPECT_EQ(fl.field(id, "mVelocity.y"), c.text);
        }
        // The entity moved by the new velocity, and the slot got (x, y, vx / 60, vy / 60) in one write.
        const EntityRecord* e = fl.f.world.find_entity(id);
        EXPECT_NEAR(e->y, 100 + vy / 60, 1e-3);
        const EntityState& r = fl.f.host[1];
        EXPECT_FLOAT_EQ(r.a.y, float(e->y));
        EXPECT_NEAR(r.a.w, vy / 60, 1e-4);
        EXPECT_EQ(fl.f.ent_writes(), (std::vector<std::pair<uint64_t, size_t>>{{test::ent_byte(1, 0), 16}}));
    }
    ProjectileMotion m;
    // Repeated steps settle where friction takes back what gravity adds: 6.6667 * 0.990833 /
    // 0.0091667 is about 720.6, well below the cap.
    for (int i = 0; i < 3000; ++i) step_projectile_velocity(m);
    EXPECT_NEAR(m.vy, 720.6, 0.05);
}

TEST(TickEntityPasses, RockStopsAProjectileUnlessItIgnoresTheWorld) {
    for (const char* collide : {"1", "0"}) {
        Flight fl;
        // Rock right below: the next position (10, 100 + 20 / 60 + ...) lies in it.
        for (int x = 0; x < 20; ++x) fl.cells[size_t(100 - kOriginY) * 1024 + size_t(x - kOriginX)] = kRock;
        // Without gravity and friction a velocity of 60 moves the projectile exactly one cell per
        // tick, from y 99.9 to 100.9, which lies in the rock row at y 100.
        const int id = fl.add(10.5, 99.9, {{"mVelocity.y", "60"}, {"gravity_y", "0"}, {"air_friction", "0"}},
                              {{"collide_with_world", collide}});
        fl.tick();
        const EntityRecord* e = fl.f.world.find_entity(id);
        if (std::string(collide) == "0") {
            EXPECT_NEAR(e->y, 100.9, 1e-9);
            EXPECT_EQ(fl.field(id, "mVelocity.y"), "60.000000");
        } else {
            // A blocked step keeps the old position and zeroes the velocity, in the component as
            // well as in the slot.
            EXPECT_EQ(e->y, 99.9);
            EXPECT_EQ(fl.field(id, "mVelocity.y"), "0.000000");
            EXPECT_EQ(fl.f.host[1].a.w, 0.0f);
        }
    }
}

TEST(TickEntityPasses, SlotsThatAreNotHostMovedStay) {
    enum Change { not_special, freed, creature_ai, velocity_disabled, other_slot };
    for (const Change change : {not_special, freed, creature_ai, velocity_disabled, other_slot}) {
        Flight fl;
        const int id = fl.add(10, 100, {{"mVelocity.y", "100"}});
        EntityState& r = fl.f.host[1];
        if (change == not_special) r.st.w = 0;
        if (change == freed) r.st.w |= ent_flag::freed;
        // The AI component is disabled straight away, so its mere presence is enough to keep the
        // pass off the entity.
        if (change == creature_ai) {
            const int ai = fl.f.world.add_component(id, "AnimalAIComponent", {});
            fl.f.world.set_component_enabled(ai, false);
        }
        if (change == velocity_disabled)
            fl.f.world.set_component_enabled(fl.f.world.get_components(id, "VelocityComponent", "", true).front(),
                                             false);
        // The entity now names slot 7 while its record is in slot 1. The pass requires the two to
        // agree.
        if (change == other_slot) fl.f.world.find_entity(id)->gpu_slot = 7;
        fl.tick();
        EXPECT_EQ(fl.f.world.find_entity(id)->y, 100) << change;
        EXPECT_TRUE(fl.f.ent_writes().empty()) << change;
    }
}

}  // namespace
}  // namespace kr
