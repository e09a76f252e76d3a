// Script-side projectiles at the end of their lifetime: which ones expire,
// when, where they explode and with what, and which are left to others.
#include "spells/projectile_lifetimes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "spells/projectile_twin.h"

namespace kr {
namespace {

using Fields = std::map<std::string, std::string>;

// One call of the explosion callback, kept so that a test can check the fields, place and shooter
// after the tick.
struct Blast {
    Fields fields;
    double x = 0, y = 0;
    int shooter = 0;
};

// Three entity slots are in use: the player in 0, a body in 1 and a walker in 2. The kills are
// cleared on each tick, but the blasts pile up over a whole test.
class ProjectileLifetime : public ::testing::Test {
protected:
    ProjectileLifetime() {
        ents[0].st.x = int32_t(EntityKind::player);
        ents[1].st.x = int32_t(EntityKind::body);
        ents[1].a = {70, 80, 0, 0};
        ents[2].st.x = int32_t(EntityKind::walker);
    }

    // A projectile entity born at frame 0 at (10, 20).
    int add_projectile(Fields fields, int slot = -1) {
        const int id = world.create_entity("kr_bolt");
        world.set_transform(id, 10, 20, 0, 1, 1);
        world.add_component(id, "ProjectileComponent", std::move(fields));
        world.find_entity(id)->gpu_slot = slot;
        return id;
    }

    // The kills and explosions of one tick at the frame.
    std::vector<int> tick(int frame) {
        world.set_frame(frame);
        kills.clear();
        const ProjectileLifetimeWorld w{
            world, twins,
            ents,  [this](const Fields& f, double x, double y, int shooter) { blasts.push_back({f, x, y, shooter}); },
            kills, false};
        expire_projectiles(w);
        return kills;
    }

    EntityRuntime world{nullptr, nullptr};
    TwinList twins;
    std::vector<EntityState> ents = std::vector<EntityState>(3);
    std::vector<int> kills;
    std::vector<Blast> blasts;
};

// With a lifetime of 60 nothing ends at frame 59 and all three end at 60, listed in the order they
// were added. A missing flag, "false" and "0" all mean no explosion.
TEST_F(ProjectileLifetime, DiesOnItsLastTickWithoutExplodingUnlessAsked) {
    const int plain = add_projectile({{"lifetime", "60"}});
    const int no = add_projectile({{"lifetime", "60"}, {"on_lifetime_out_explode", "false"}});
    const int zero = add_projectile({{"lifetime", "60"}, {"on_lifetime_out_explode", "0"}});
    EXPECT_TRUE(tick(59).empty());
    EXPECT_EQ(tick(60), (std::vector<int>{plain, no, zero}));
    EXPECT_TRUE(blasts.empty());
}

TEST_F(ProjectileLifetime, ExplodesWithItsExplosionFieldsWhereItIs) {
    const Fields fields{{"lifetime", "5"},
                        {"on_lifetime_out_explode", "1"},
                        {"mWhoShot", "4242"},
                        {"config_explosion.explosion_radius", "12"},
                        {"config_explosion.damage", "3"},
                        {"damage", "9"}};
    const int free_one = add_projectile(fields);
    const int on_body = add_projectile(fields, 1);
    EXPECT_EQ(tick(5), (std::vector<int>{free_one, on_body}));
    ASSERT_EQ(blasts.size(), 2u);
    // Only the fields under "config_explosion." are handed on, with that prefix removed, so damage
    // is the explosion's 3 and not the projectile's own 9.
    EXPECT_EQ(blasts[0].fields, (Fields{{"damage", "3"}, {"explosion_radius", "12"}}));
    EXPECT_EQ(blasts[0].shooter, 4242);
    EXPECT_EQ(std::make_pair(blasts[0].x, blasts[0].y), std::make_pair(10.0, 20.0)) << "its transform";
    EXPECT_EQ(std::make_pair(blasts[1].x, blasts[1].y), std::make_pair(70.0, 80.0)) << "its body slot's position";

    Fields unowned = fields;
    unowned.erase("mWhoShot");
    add_projectile(unowned);
    tick(100);
    // Blasts from the earlier tick are still in the list. Had the new projectile not exploded, the
    // last one would still show shooter 4242.
    EXPECT_EQ(blasts.back().shooter, 0);
}

// Frame 1000 is far past a lifetime of 1, so each entity here survives only through the exemption
// it stands for.
TEST_F(ProjectileLifetime, LeavesTwinsCreatureSlotsAndEndlessOnesAlone) {
    // It has no GPU slot of its own, so the twin record is all that exempts it.
    const int twin = add_projectile({{"lifetime", "1"}});
    twins.append(ProjectileTwin{.slot = 7, .serial = 1, .entity = twin});
    add_projectile({{"lifetime", "1"}}, 0);  // the player's slot
    add_projectile({{"lifetime", "1"}}, 2);  // a creature's slot
    add_projectile({{"lifetime", "1"}}, 3);  // beyond the slots in use
    add_projectile({{"lifetime", ""}});      // empty: endless
    add_projectile({});                      // missing: endless
    add_projectile({{"lifetime", "0"}});     // 0: endless
    const int dead = add_projectile({{"lifetime", "1"}});
    // The flag is cleared directly, so the entity can still be found but must not be reported as a
    // kill.
    world.find_entity(dead)->alive = false;
    EXPECT_TRUE(tick(1000).empty());
}

// The disabled first component says 3 and the enabled second one says 100. Dying at frame 3 shows
// that the first is read; skipping disabled components would have kept the projectile alive.
TEST_F(ProjectileLifetime, ReadsTheFirstProjectileComponentEvenWhenDisabled) {
    const int id = add_projectile({{"lifetime", "3"}});
    world.set_component_enabled(world.get_components(id, "ProjectileComponent", "", true).front(), false);
    world.add_component(id, "ProjectileComponent", {{"lifetime", "100"}});
    EXPECT_EQ(tick(3), (std::vector<int>{id}));
}

}  // namespace
}  // namespace kr
