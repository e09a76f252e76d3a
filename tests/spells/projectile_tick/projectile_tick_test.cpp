// The projectile passes of the tick: twins follow their projectiles and end
// with them, script-spawned projectile entities fly off with their own
// velocity, the shot queue becomes spawn requests, and energy shields turn
// projectiles back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gpu/recording.h"
#include "gpu_slots_fixture.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"
#include "spells/projectile_state_fixture.h"
#include "spells/spawn_records.h"

namespace kr {
namespace {

const std::map<std::string, std::string> kTickFiles = {
    {"data/k/bolt.xml", R"(<Entity><ProjectileComponent damage="2"/></Entity>)"},
    {"data/k/thrown.xml",
     R"(<Entity><ProjectileComponent/><VelocityComponent><mVelocity x="300" y="-60"/></VelocityComponent></Entity>)"},
    {"data/k/rock.xml", R"(<Entity><VelocityComponent/></Entity>)"},
};

struct ProjectileTick : ::testing::Test, test::SlotsFixture, test::ProjectileStateFixture {
    std::map<int, int> effect_runs;  // entity -> runs

    ProjectileTick() : ProjectileStateFixture(world, kTickFiles) {
        p.twin_effects.update_effect_components = [this](ProjectileTwin& twin, const EntityRecord&) {
            ++effect_runs[twin.entity];
        };
    }

    // A live projectile in the read-back slot.
    void place(int slot, float x, float y, int serial) {
        read[size_t(slot)].a.x = x;
        read[size_t(slot)].a.y = y;
        read[size_t(slot)].d.w = serial;
    }
    int spawn(const std::string& file) { return world.spawn_from_xml(file, 0, 0, 0, false, nullptr); }
};

TEST_F(ProjectileTick, TwinsFollowTheirProjectileOrEndWithIt) {
    const int live = spawn("data/k/bolt.xml");
    add_entity(test::record_of_kind(EntityKind::player));
    const int on_slot = add_entity(test::record_of_kind(EntityKind::body));  // a GPU entity slot above 0
    const int ended_a = spawn("data/k/bolt.xml"), ended_b = spawn("data/k/bolt.xml");
    const int killed = spawn("data/k/bolt.xml");
    world.kill_entity(killed);  // by a script: no more effect runs
    place(1, 10, 20, 5);
    place(2, 30, 40, 6);
    read[3].d.w = 99;  // another projectile took the slot
    twin(live, 1, 5);
    twin(on_slot, 2, 6);
    twin(ended_a, 3, 7);
    twin(ended_b, 4, 8);
    twin(killed, 5, 9);
    const uint64_t generation = p.twins.generation;
    sync_projectile_twins(p, world, &slots, {});

    EXPECT_EQ(p.twins.generation, generation + 1);  // one removal however many ended
    ASSERT_EQ(p.twins.records.size(), 2u);
    EXPECT_EQ(p.twins.records[0].entity, live);
    EXPECT_EQ(world.find_entity(live)->x, 10);
    EXPECT_EQ(world.find_entity(live)->y, 20);
    EXPECT_EQ(world.find_entity(on_slot)->x, 30);
    // The slot's damage (0) differs from the text "2": the sync wrote it.
    const int damage = world.get_components(live, "ProjectileComponent", "", true)[0];
    EXPECT_EQ(world.find_component(damage)->fields.at("damage"), "0.000000");
    EXPECT_FALSE(world.is_alive(ended_a));
    EXPECT_FALSE(world.is_alive(ended_b));
    EXPECT_EQ(effect_runs, (std::map<int, int>{{live, 1}, {on_slot, 1}, {ended_a, 1}, {ended_b, 1}}));
    // Only the entity with a slot above 0 had its record moved.
    const int slot = world.find_entity(on_slot)->gpu_slot;
    EXPECT_EQ(host[size_t(slot)].a.x, 30);
    EXPECT_EQ(ent_writes(), (std::vector<std::pair<uint64_t, size_t>>{{uint64_t(slot) * kEntRecordBytes, 8}}));
}

TEST_F(ProjectileTick, ThePlayersSlotIsNeverMoved) {
    const int player = add_entity(test::record_of_kind(EntityKind::player));
    ASSERT_EQ(world.find_entity(player)->gpu_slot, 0);
    place(1, 50, 60, 3);
    twin(player, 1, 3);
    sync_projectile_twins(p, world, &slots, {});
    EXPECT_EQ(world.find_entity(player)->x, 50);
    EXPECT_TRUE(ent_writes().empty());
}

TEST_F(ProjectileTick, ASpawnedProjectileEntityFliesWithItsOwnVelocity) {
    std::vector<PendingShot>& queue = p.queues.creature_shot_queue;
    world.callbacks.shoot_projectile = [&](int shooter, double x, double y, double tx, double ty, int entity,
                                           bool message) {
        queue.push_back({"", shooter, x, y, tx, ty, message, entity});
    };
    const int thrown = world.spawn_from_xml("data/k/thrown.xml", 100, 50, 0, false, nullptr);
    const int rock = spawn("data/k/rock.xml");  // no ProjectileComponent
    const int twinned = spawn("data/k/thrown.xml");
    twin(twinned, 7, 1);
    launch_spawned_projectiles(world, p.twins, {thrown, rock, twinned});
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].entity, thrown);
    EXPECT_EQ(queue[0].shooter, 0);
    EXPECT_DOUBLE_EQ(queue[0].target_x, 400);
    EXPECT_DOUBLE_EQ(queue[0].target_y, -10);
    queue[0].file = "data/k/thrown.xml";

    serve_script_shots(p, world, 0, {}, nullptr, 12);
    EXPECT_TRUE(queue.empty());
    const SpawnRequest* requests = p.system->spawn->requests[12 & 1];
    ASSERT_EQ(p.system->spawn->request_count[12 & 1], 1);
    EXPECT_FLOAT_EQ(requests[0].launch_x, 5);  // 300 a second: 5 cells a tick
    EXPECT_FLOAT_EQ(requests[0].launch_y, -1);
    EXPECT_FLOAT_EQ(requests[0].x, 100);
}

TEST_F(ProjectileTick, ShotsOfDeadEntitiesOrWithoutARowAreDropped) {
    const int dead = spawn("data/k/thrown.xml");
    world.kill_entity(dead);
    p.queues.creature_shot_queue.push_back({"data/k/thrown.xml", 0, 0, 0, 60, 0, false, dead});
    p.single_shot_rows["data/k/none.xml"] = -1;  // no row was left for it
    p.queues.creature_shot_queue.push_back({"data/k/none.xml", 0, 0, 0, 60, 0, false, 0});
    serve_script_shots(p, world, 0, {}, nullptr, 4);
    EXPECT_EQ(p.system->spawn->request_count[0], 0);
}

TEST_F(ProjectileTick, AShieldReflectsWhatCrossesItsSectorWhileItHasTheEnergy) {
    std::vector<std::pair<uint64_t, std::vector<float>>> writes;
    p.twin_services.write_fx_state = [&](uint64_t offset, const void* bytes, size_t size) {
        const auto* f = static_cast<const float*>(bytes);
        writes.emplace_back(offset, std::vector<float>(f, f + size / 4));
    };
    const int player = add_entity(test::record_of_kind(EntityKind::player, 100, 100));  // box centred on it
    world.set_player(player);
    host[0].ex8.y = 1;  // herd 0
    const int shield =
        world.add_component(player, "EnergyShieldComponent",
                            {{"energy", "0.3"}, {"recharge_speed", "0"}, {"radius", "10"}, {"sector_degrees", "90"}});
    const auto projectile = [&](int slot, float x, float y, float vx, float vy, float herd) {
        place(slot, x, y, 1);
        read[size_t(slot)].a.z = vx;
        read[size_t(slot)].a.w = vy;
        read[size_t(slot)].b.x = 0.2f;
        read[size_t(slot)].e.w = herd;
    };
    projectile(1, 103, 100, 1, 0, 5);   // spawned inside: never crossed the edge
    projectile(2, 100, 92, 0, 3, 5);    // from above: outside the sector facing right
    projectile(3, 108, 100, -3, 0, 0);  // the owner's herd passes
    projectile(4, 108, 100, -3, 0, 5);  // reflected; the shield is empty afterwards
    projectile(5, 108, 101, -3, 0, 5);  // nothing left for this one
    run_energy_shields(p, world, &slots, 3);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].first, fproj_state_offset(4, fproj_lane::pos_x));
    EXPECT_EQ(writes[0].second, (std::vector<float>{110, 100}));  // put on the circle
    EXPECT_GT(writes[1].second[0], 2.9f);                         // turned back, give or take the jitter
    EXPECT_EQ(writes[2].second, (std::vector<float>{1, 0}));      // the owner's now
    EXPECT_EQ(world.find_component(shield)->fields.at("energy"), "0.000000");
    EXPECT_EQ(world.find_component(shield)->fields.at("mPrevPosition.x"), "100.000000");
}

}  // namespace
}  // namespace kr
