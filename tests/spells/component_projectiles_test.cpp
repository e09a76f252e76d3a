// Death explosions, one-tick explosion projectiles, dug explosions, the shot
// script pass and the shoot hook, over an entity world without scripts and a
// projectile system over plain host memory.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "entities/entity_state.h"
#include "entities/entity_test_support.h"
#include "spells/component_projectiles.h"
#include "spells/dig_explosion.h"
#include "spells/fx_tables.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/shot.h"
#include "spells/shot_scripts.h"
#include "spells/spawn_records.h"

namespace kr {
namespace {

// Joins an entity world, a kind cache and a projectile system over host vectors, so that a death
// can be followed from the killed entity to the spawn request.
struct ExplosionFixture {
    // Declared first because the world and the kind cache are both constructed from it; members
    // are initialised in declaration order and destroyed in reverse.
    std::unique_ptr<Wak> wak = test::make_archive({{"data/bolt.xml", "<Entity><ProjectileComponent/></Entity>"}});
    EntityRuntime world{wak.get(), nullptr};
    ProjectileKinds kinds{*wak, world.defs};
    std::vector<std::byte> tables = std::vector<std::byte>(kFxTablesBytes);
    std::vector<uint32_t> pool = std::vector<uint32_t>(kFxPoolWords);
    std::vector<std::byte> spawn_bytes = std::vector<std::byte>(kSpawnBufferBytes);
    ProjectileSystem system;
    std::vector<EntityState> ents = std::vector<EntityState>(8);
    ComponentProjectileQueues queues;

    ExplosionFixture() {
        // The system works directly on these vectors, so they must keep their size and outlive its
        // use.
        system.bind_buffers(tables, pool, spawn_bytes);
        // Deaths only fill the queue while kill_entity runs. Spawning is a separate step that the
        // test takes afterwards, so both halves can be checked on their own.
        world.callbacks.on_entity_killed = [this](int e) { queue_death_explosions(world, queues.death_explosions, e); };
    }
    ComponentProjectileWorld spawner(int frame = 0) {
        // A bundle of borrowed pointers made anew for each call; a test can blank one member of
        // its copy without touching the fixture.
        return {&world, &kinds, &system, ents, &queues.explosion_templates, frame};
    }
    int entity_at(double x, double y) {
        const int e = world.create_entity("e");
        world.find_entity(e)->x = x;
        world.find_entity(e)->y = y;
        return e;
    }
    // Reads from list 0, the list whose count the tests check as request_count[0].
    const SpawnRequest& request(int i) const { return system.spawn->requests[0][i]; }
};

TEST(ComponentProjectiles, TemplateKeyFollowsTheFieldNamesNotTheirInsertion) {
    std::map<std::string, std::string> fields;
    fields["explosion_radius"] = "10";
    fields["damage"] = "3";
    // The map sorts by name, so damage comes first although it was inserted last. Equal settings
    // therefore always give one key, which is what lets explosions share a template.
    EXPECT_EQ(explosion_template_key(fields), "#boom|damage=3|explosion_radius=10");
    EXPECT_EQ(explosion_template_key({}), "#boom");
}

TEST(ComponentProjectiles, DeathsQueueOnDeathExplosionsAndShareTemplates) {
    ExplosionFixture f;
    const int a = f.entity_at(10, 20);
    const int b = f.entity_at(30, 40);
    // Only names that go on after "config_explosion." become explosion fields, with the prefix cut
    // off. The bare prefix has no name left and is dropped, as is the trigger itself.
    const std::map<std::string, std::string> boom{
        {"trigger", "ON_DEATH"}, {"config_explosion.explosion_radius", "6"}, {"config_explosion.", "prefix only"}};
    f.world.add_component(a, "ExplosionComponent", boom);
    const int disabled = f.world.add_component(a, "ExplosionComponent",
                                               {{"trigger", "ON_DEATH"}, {"config_explosion.explosion_radius", "9"}});
    // Being disabled does not keep an explosion from going off at death, so this one is expected
    // in the queue.
    f.world.set_component_enabled(disabled, false);
    f.world.add_component(a, "ExplosionComponent", {{"trigger", "ON_TIMER"}, {"config_explosion.damage", "1"}});
    f.world.add_component(b, "ExplosionComponent", boom);
    f.world.kill_entity(a);
    f.world.kill_entity(b);

    ASSERT_EQ(f.queues.death_explosions.size(), 3u);  // two of a (one disabled), one of b; never ON_TIMER
    const PendingDeathExplosion& first = f.queues.death_explosions[0];
    EXPECT_EQ(first.fields, (std::map<std::string, std::string>{{"explosion_radius", "6"}}));
    EXPECT_EQ(first.entity, a);
    // Entries follow the order of the kills, so index 2 is b, and it carries b's own position.
    EXPECT_EQ(f.queues.death_explosions[2].x, 30);

    for (const PendingDeathExplosion& p : f.queues.death_explosions)
        spawn_component_projectile(f.spawner(), p.fields, p.x, p.y, p.entity);
    // Three explosions but two different sets of fields, radius 6 and radius 9, so two templates
    // and two shot rows.
    EXPECT_EQ(f.queues.explosion_templates.size(), 2u);
    // Rows for single shots start right behind those for cast shots, so the first one handed out
    // has the index kCastShotRows.
    EXPECT_EQ(f.queues.explosion_templates.at("#boom|explosion_radius=6"), int(kCastShotRows));
    EXPECT_EQ(f.system.single_rows, 2);
    ASSERT_EQ(f.system.spawn->request_count[0], 3);
    EXPECT_EQ(f.request(2).shot, float(kCastShotRows));  // b reuses a's row
    // Sharing a row shares the settings only; the position stays in the request.
    EXPECT_EQ(f.request(2).x, 30);
    EXPECT_EQ(f.request(2).launch_x, 0);

    const ProjectileKind& kind = f.kinds.kinds.at("#boom|explosion_radius=6");
    // An explosion is a projectile that lives one tick without speed or gravity, so it goes off
    // where it was spawned and hits no entity on the way.
    EXPECT_EQ(kind.lifetime, 1);
    EXPECT_EQ(kind.speed_max, 0);
    EXPECT_EQ(kind.gravity_y, 0);
    EXPECT_TRUE(kind.explodes);
    EXPECT_FALSE(kind.collide_with_entities);
    EXPECT_EQ(kind.explosion_radius, 6);
}

TEST(ComponentProjectiles, ShooterSetsTeamOwnerAndHerd) {
    ExplosionFixture f;
    const int player = f.entity_at(0, 0);
    f.world.set_player(player);
    // The lane holds the herd plus one, with 0 for none, so 3 stands for herd 2. The player is
    // read from slot 0 although its entity is given no slot here.
    f.ents[0].ex8.y = 3;  // herd 2
    const int creature = f.entity_at(0, 0);
    f.world.find_entity(creature)->gpu_slot = 5;
    f.ents[5].ex8.y = 0;  // no herd
    const int slotless = f.entity_at(0, 0);

    struct Case {
        int shooter;
        uint32_t team, herd;
        float shooter_lane;
    };
    // The shooter lane is 1 + 2 * (slot + 1), or just 1 without a slot: the player in slot 0 gives
    // 3, the creature in slot 5 gives 13. A creature without a herd has every herd bit set, from
    // -1 under the mask, whereas a shooter with no slot has herd 0. Team 1 is the player's and 2
    // everyone else's, including shooter 0.
    const Case cases[] = {{player, 1, 2, 1 + 2 * 1},
                          {creature, 2, uint32_t(-1) & spawn_owner::herd_mask, 1 + 2 * 6},
                          {slotless, 2, 0, 1},
                          {0, 2, 0, 1}};
    // Each spawn appends one request, so request i belongs to case i.
    for (size_t i = 0; i < std::size(cases); ++i) {
        spawn_component_projectile(f.spawner(), {{"damage", "1"}}, 0, 0, cases[i].shooter);
        // Goes through int32_t so that a negative code keeps its bits; converting a negative
        // floating-point value straight to unsigned is undefined in C++.
        const uint32_t code = uint32_t(int32_t(f.request(int(i)).owner));
        EXPECT_EQ(code & spawn_owner::team_mask, cases[i].team) << i;
        EXPECT_EQ((code >> spawn_owner::herd_shift) & spawn_owner::herd_mask, cases[i].herd) << i;
        EXPECT_EQ(f.request(int(i)).shooter, cases[i].shooter_lane) << i;
    }
}

TEST(ComponentProjectiles, ExplosionsWithoutRowsOrKindsQueueNothing) {
    ExplosionFixture f;
    f.system.single_rows = int(kSingleShotRows);  // every row taken
    spawn_component_projectile(f.spawner(), {{"damage", "1"}}, 0, 0, 0);
    // The failure is remembered under the key, which is why the second spawn below still queues
    // nothing once rows are free again.
    EXPECT_EQ(f.queues.explosion_templates.at("#boom|damage=1"), -1);
    f.system.single_rows = 0;
    spawn_component_projectile(f.spawner(), {{"damage", "1"}}, 0, 0, 0);  // -1 is kept for the run
    ComponentProjectileWorld no_kinds = f.spawner();
    // Without a kind cache the spawn stops before it stores a template, so the map still has the
    // single entry from above.
    no_kinds.kinds = nullptr;
    spawn_component_projectile(no_kinds, {{"damage", "2"}}, 0, 0, 0);
    EXPECT_EQ(f.system.spawn->request_count[0], 0);
    EXPECT_EQ(f.queues.explosion_templates.size(), 1u);
}

TEST(ComponentProjectiles, DugExplosionRecordsAndBodies) {
    struct Case {
        double radius;
        float record_radius, mode, material;
    };
    // The two radii sit on either side of the limit. At 64 the record keeps its radius with mode 2
    // and material -1; at 65 the radius is halved to 32.5 and mode and material are both 0.
    for (const Case c : {Case{64, 64, 2.0f, -1.0f}, Case{65, 32.5f, 0, 0}}) {
        const EditRecord r = dug_explosion_record(1, 2, c.radius, 11);
        EXPECT_EQ(r.radius, c.record_radius) << c.radius;
        EXPECT_EQ(r.mode_a, 11);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.material, c.material);
        EXPECT_EQ(r.rate, 0);
        EXPECT_EQ(r.mode_b, 0);
    }

    // Leaves exactly one free place, so the first dig gets its record in and the second finds the
    // list full.
    std::vector<EditRecord> edits(63);
    std::vector<double> pushes, blasts;
    DigWorld w{&edits, false,
               [&](double, double, double r, double s) {
                   pushes.insert(pushes.end(), {r, s});
               },
               [&](double, double, double r, double d, double e, double reach) {
                   blasts.insert(blasts.end(), {r, d, e, reach});
               }};
    dig_explosion(w, 5, 6, 100, 11);
    dig_explosion(w, 5, 6, 10, 11);  // the list holds 64: no cell part, bodies all the same
    EXPECT_EQ(edits.size(), 64u);
    // The push reaches 1.2 times the dig radius, 120 for 100 and 12 for 10. Its strength does not
    // shrink in proportion: 4 for the large dig, 0.6 for the small one.
    EXPECT_EQ(pushes, (std::vector<double>{120, 4, 12, 0.6}));
    // Four values per dig: its own radius, the 11 passed in as durability, then an energy of 20000
    // and a reach of 0 whatever the radius.
    EXPECT_EQ(blasts, (std::vector<double>{100, 11, 20000, 0, 10, 11, 20000, 0}));
}

TEST(ComponentProjectiles, ShotScriptsEraseRemovedEntriesAndVisitPayloads) {
    Shot shot;
    // The entry to be removed comes first, so an erase that skipped the following entry would show
    // up as a missing call for kept.xml.
    for (const char* file : {"gone.xml", "kept.xml", "changed.xml"}) shot.projectiles.emplace_back().file = file;
    auto payload = std::make_unique<Shot>();
    payload->projectiles.emplace_back().file = "inner.xml";
    // The payload hangs on the middle entry, so the order of calls shows whether it is visited
    // with its owner or after the whole list.
    shot.projectiles[1].triggers.push_back({3, 0, std::move(payload)});
    shot.texts["extra_entities"] = "extra.xml,";

    std::vector<std::string> seen;
    ShotScriptsWorld w;
    w.script_shot = [&](const ShotProjectile& entry, const std::string& modifiers, double x, double, double vx,
                        double vy) {
        // Velocities are cut to whole numbers so the text compares exactly.
        seen.push_back(entry.file + " " + modifiers + " " + std::to_string(int(x)) + " " + std::to_string(int(vx)) +
                       " " + std::to_string(int(vy)));
        ScriptShotResult r;
        // The callback's answer decides the entry's fate: removed erases it, a non-empty key
        // becomes its kind_key, and a result left at its defaults changes nothing.
        r.removed = entry.file == "gone.xml";
        if (entry.file == "changed.xml") r.key = "changed.xml|#1";
        return r;
    };
    // The direction (0.5, -0.75) times 300 gives the velocity 150, -225 in each line. The
    // payload's entry comes directly after kept.xml and before changed.xml.
    run_shot_scripts(w, shot, 7, 8, 0.5, -0.75);
    // Without a kind cache every entry flies at 300 cells a second; a payload has its own extra entities.
    EXPECT_EQ(seen, (std::vector<std::string>{"gone.xml extra.xml, 7 150 -225", "kept.xml extra.xml, 7 150 -225",
                                              "inner.xml  7 150 -225", "changed.xml extra.xml, 7 150 -225"}));
    ASSERT_EQ(shot.projectiles.size(), 2u);
    EXPECT_EQ(shot.projectiles[0].file, "kept.xml");
    EXPECT_EQ(shot.projectiles[0].kind_key, "");
    EXPECT_EQ(shot.projectiles[1].kind_key, "changed.xml|#1");
}

TEST(ComponentProjectiles, ShootHookQueuesProjectileEntitiesOnly) {
    ExplosionFixture f;
    const int projectile = f.world.create_entity("p");
    f.world.find_entity(projectile)->filename = "data/bolt.xml";
    f.world.find_entity(projectile)->gpu_slot = 5;
    // The component is disabled on purpose: having it is enough to make the entity count as a
    // projectile.
    f.world.set_component_enabled(f.world.add_component(projectile, "ProjectileComponent", {}), false);
    const int plain = f.world.create_entity("plain");
    f.world.find_entity(plain)->gpu_slot = 6;

    // Both entities start out as fresh, so what is left in the set shows which of them the hook
    // took over.
    std::set<int> fresh{projectile, plain};
    std::vector<int> released;
    ShotHookWorld w{&f.world, true, &f.queues.creature_shot_queue, &fresh, [&](int slot) { released.push_back(slot); }};
    // The three calls cover a projectile, an entity without the component and an id that does not
    // exist. Only the first may leave a trace; the other two must pass without effect.
    shoot_projectile_hook(w, 9, 1, 2, 61, 2, projectile, false);
    shoot_projectile_hook(w, 9, 1, 2, 61, 2, plain, true);
    shoot_projectile_hook(w, 9, 1, 2, 61, 2, 12345, true);

    ASSERT_EQ(f.queues.creature_shot_queue.size(), 1u);
    const PendingShot& s = f.queues.creature_shot_queue[0];
    EXPECT_EQ(s.file, "data/bolt.xml");
    EXPECT_EQ(s.shooter, 9);
    EXPECT_EQ(s.target_x, 61);
    EXPECT_FALSE(s.send_message);
    // The shot keeps the id of the entity that was already created, next to the file taken from
    // that entity's filename.
    EXPECT_EQ(s.entity, projectile);
    EXPECT_EQ(fresh, std::set<int>{plain});
    // Slot 5 is given back once and the entity's own slot becomes -1, so it no longer refers to a
    // slot that may be handed to another. The plain entity keeps slot 6.
    EXPECT_EQ(released, std::vector<int>{5});
    EXPECT_EQ(f.world.find_entity(projectile)->gpu_slot, -1);
    EXPECT_EQ(f.world.find_entity(plain)->gpu_slot, 6);
}

}  // namespace
}  // namespace kr
