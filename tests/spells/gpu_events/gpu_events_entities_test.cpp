// The events that reach the entity world: CPU twins and their arcs, hits with
// their effects, collision and explosion spawns and creature attacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "entities/script_damage_hook.h"
#include "gpu_events_fixture.h"

namespace kr {
namespace {

using test::EventFixture;

std::string field(EntityRuntime& world, int entity, const std::string& type, const std::string& name) {
    const std::vector<int> found = world.get_components(entity, type, "", true);
    return found.empty() ? "<none>" : world.component_text_or(found.front(), name, "");
}

// A twin event for the projectile slot: serial, type, shooter code and an existing twin.
void add_twin_event(EventFixture& f, int slot, int serial, int type, int shooter, int existing) {
    // The second record must follow at once, as the walk reads it as the rest of the first. The
    // twin's id is negated and 0 means none: twin 7 is sent as -7.
    f.add(30, 40, xev_code::twin_needed, float(slot));
    f.add(float(serial), float(type), float(shooter), existing > 0 ? -float(existing) : 0);
}

TEST(GpuEventsTwins, ACreatureKindIsLoadedAndEndsItsProjectileUnlessTheSlotIsOutsideTheTable) {
    const std::pair<int, int> cases[] = {{5, 1}, {40000, 0}, {-1, 0}};
    for (const auto& [slot, creatures] : cases) {
        SCOPED_TRACE(slot);
        EventFixture f;
        add_twin_event(f, slot, 9, f.type("data/p/creature.xml"), 0, 0);
        f.run();
        EXPECT_EQ(f.count_of("data/p/creature.xml"), creatures);
        const auto writes = f.projectile_writes();
        ASSERT_EQ(writes.size(), size_t(creatures));
        if (creatures) {
            // The only write is four zero bytes over the serial, which ends the projectile without
            // touching its other lanes.
            EXPECT_EQ(writes[0], std::make_pair(fproj_state_offset(5, fproj_lane::serial), std::vector<uint8_t>(4)));
        }
    }
}

TEST(GpuEventsTwins, ADeadTwinKillsItsProjectileWhileTheSlotHoldsTheSerial) {
    // The event names serial 9. A slot that holds 10 has been taken by another projectile, so the
    // late event must leave it alone.
    for (const int held : {9, 10}) {
        SCOPED_TRACE(held);
        EventFixture f;
        const int dead = f.world.spawn_from_xml("data/p/twin.xml", 0, 0, 0, false, nullptr);
        f.world.kill_entity(dead);
        f.projectiles[3].d.w = held;
        add_twin_event(f, 3, 9, f.type("data/p/bolt.xml"), 0, dead);
        f.run();
        EXPECT_TRUE(f.twins.records.empty());
        EXPECT_EQ(f.projectiles[3].d.z, held == 9 ? fproj_flag::killed : 0);
        EXPECT_EQ(f.projectile_writes().size(), held == 9 ? 1u : 0u);
    }
}

TEST(GpuEventsTwins, ALiveTwinIsBoundToItsProjectileAndEndsWithIt) {
    EventFixture f;
    const std::vector<int> ids = f.add_creatures(2);
    f.services.gpu_lua = true;
    int synced = 0;
    f.services.twin_ops.sync_twin_from_gpu = [&](int twin, const FProj&) { synced = twin; };
    f.services.twin_ops.twin_signature = [](int twin) { return "sig" + std::to_string(twin); };
    const int twin = f.world.spawn_from_xml("data/p/twin.xml", 0, 0, 0, false, nullptr);
    f.projectiles[3].d.w = 9;
    // The projectile is at x 11 while the event is at x 30: the twin is placed by the projectile,
    // but its mExPosition is taken from the event.
    f.projectiles[3].a = {11, 12, 0, 0};
    add_twin_event(f, 3, 9, f.type("data/p/bolt.xml"), 3, twin);  // shooter code 3: slot 2
    f.run();

    ASSERT_EQ(f.twins.records.size(), 1u);
    EXPECT_EQ(f.twins.records[0].entity, twin);
    EXPECT_EQ(f.twins.records[0].signature, "sig" + std::to_string(twin));
    EXPECT_EQ(f.twins.generation, 1u);
    EXPECT_EQ(synced, twin);
    EXPECT_EQ(field(f.world, twin, "ProjectileComponent", "mWhoShot"), std::to_string(ids[2]));
    EXPECT_EQ(field(f.world, twin, "LightningComponent", "mExPosition.x"), "30");
    EXPECT_EQ(f.world.find_entity(twin)->x, 11);
    EXPECT_EQ(f.projectiles[3].d.z, fproj_flag::handed_over);
    EXPECT_EQ(f.state.twins_by_shooter.at(ids[2]), std::vector<int>{twin});

    // Each twin_ended is a pair with the serial in the second record. Serial 8 does not match and
    // must change nothing, so the generation goes up by one and not two.
    f.add(70, 80, xev_code::twin_ended, 3);
    f.add(8, 0, 0, 0);  // another serial: not this twin
    f.add(70, 80, xev_code::twin_ended, 3);
    f.add(9, 0, 0, 0);
    f.run();
    EXPECT_TRUE(f.twins.records.empty());
    EXPECT_EQ(f.twins.generation, 2u);
    EXPECT_FALSE(f.world.is_alive(twin));
    EXPECT_EQ(f.world.find_entity(twin)->x, 70);
    EXPECT_TRUE(f.state.twins_by_shooter.empty());
}

TEST(GpuEventsTwins, ArcsLinkAShootersTwinsInHeadingOrder) {
    EventFixture f;
    f.add_creatures(0);
    const int type = f.type("data/p/bolt.xml");
    // Headings pi / 2, 0 and 5 pi / 4 (atan2 of -1, -1 raised by 2 pi), in spawn order.
    const std::pair<const char*, const char*> velocities[] = {{"0", "1"}, {"1", "0"}, {"-1", "-1"}};
    std::vector<int> twins;
    for (const auto& [vx, vy] : velocities) {
        const int t = f.world.spawn_from_xml("data/p/twin.xml", 0, 0, 0, false, nullptr);
        const int v = f.world.get_components(t, "VelocityComponent", "", true).front();
        f.world.set_component_value(v, "mVelocity.x", LVal::string(vx));
        f.world.set_component_value(v, "mVelocity.y", LVal::string(vy));
        twins.push_back(t);
        // The size after the push gives slots 1, 2 and 3; shooter code 1 is the player on slot 0,
        // so all three twins share one shooter.
        add_twin_event(f, int(twins.size()), 1, type, 1, t);
    }
    f.run();
    // By heading the order is twins[1], twins[0], twins[2], and each links back to the one before
    // it. The first has none before it and must not link to either of the others.
    EXPECT_NE(field(f.world, twins[1], "ArcComponent", "mArcTarget"), std::to_string(twins[0]));
    EXPECT_NE(field(f.world, twins[1], "ArcComponent", "mArcTarget"), std::to_string(twins[2]));
    EXPECT_EQ(field(f.world, twins[0], "ArcComponent", "mArcTarget"), std::to_string(twins[1]));
    EXPECT_EQ(field(f.world, twins[2], "ArcComponent", "mArcTarget"), std::to_string(twins[0]));
}

TEST(GpuEventsHits, SwapperExchangesPlacesAndMovesThePlayer) {
    for (const int shooter_code : {2, 0}) {
        SCOPED_TRACE(shooter_code);
        EventFixture f;
        f.add_creatures(1);
        f.slots.host[0].a = {1, 2, 0.5f, 0.5f};
        f.slots.host[1].a = {30, 40, 0.5f, 0.5f};
        const int swapper = f.type("data/p/swapper.xml");
        // A hit holds the victim's slot, the shooter's slot plus 1 and the type plus 1. Shooter
        // code 2 is therefore slot 1, and code 0 names no shooter, in which case nothing may move.
        f.add(0, float(shooter_code), xev_code::hit_creature, float(swapper + 1));
        f.run();
        const bool swapped = shooter_code == 2;
        EXPECT_EQ(f.slots.host[0].a.x, swapped ? 30 : 1);
        EXPECT_EQ(f.slots.host[1].a.y, swapped ? 2 : 40);
        EXPECT_EQ(f.slots.host[1].a.z, swapped ? 0 : 0.5f);
        EXPECT_EQ(f.slots.ctrl[kCtrlPlayerX], swapped ? 30 : 0);
        size_t position_writes = 0;
        for (const auto& [offset, len] : f.slots.ent_writes()) position_writes += offset % kEntRecordBytes == 0;
        EXPECT_EQ(position_writes, swapped ? 2u : 0u);
    }
}

// Hits of one walk on slot 2 by the shooters of slots 3 and 1 with the types 7 and 4, in both orders; slot 3's
// word and type 7 stay either way. A shooter of slot 4095 stamps no word.
TEST(GpuEventsHits, AHitStampsTheVictimAndTheLargestCodeAndTypeWin) {
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        EventFixture f;
        f.add_creatures(2);
        f.services.tick = 5;
        f.slots.host[2].ex3.z = kDamageTypeMelee;
        const int type = f.type("data/p/bolt.xml");
        std::vector<std::pair<int, int>> hits = {{3, 7}, {1, 4}};
        if (reversed) std::swap(hits[0], hits[1]);
        // The shooter codes are 4 and 2, so the larger stays whichever hit comes last: tick 5
        // above twelve bits and code 4 make 0x5004.
        for (const auto& [shooter, t] : hits) f.add(2, float(shooter + 1), xev_code::hit_creature, float(t));
        // Slot 4095 would need the code 4096, which does not fit into twelve bits. The word stays
        // 0, but the type and the damage bits are still recorded.
        f.add(1, 4096, xev_code::hit_creature, float(type + 1));
        f.run();
        const EntityState& v = f.slots.host[2];
        EXPECT_EQ(uint32_t(v.ex8.w), 0x5004u);
        EXPECT_EQ(v.ex19.y, 7);
        EXPECT_EQ(v.ex19.z, 5);
        EXPECT_EQ(v.ex11.w, 5);
        EXPECT_EQ(v.ex3.z, kDamageTypeMelee | kDamageTypeProjectile);
        const EntityState& other = f.slots.host[1];
        EXPECT_EQ(other.ex8.w, 0) << "slot 4095 stamps no attacker";
        EXPECT_EQ(other.ex19.y, float(type + 1));
        EXPECT_EQ(other.ex3.z, kDamageTypeProjectile);
    }
}

// One attacker word for the three writers: the walk's hits, damage_slot and the script damage hook.
TEST(GpuEventsHits, OneAttackerCodeForEveryWriter) {
    // The tick has 20 bits above the 12 of the code, so 2^20 + 5 is stored as 5.
    constexpr int kLateTick = (1 << 20) + 5;
    EXPECT_EQ(attacker_code(kLateTick, 4094), (5u << 12) | 4095u);
    EXPECT_EQ(attacker_code(kLateTick, 4095), 0u);
    EXPECT_EQ(attacker_code(kLateTick, -1), 0u);
    EXPECT_EQ(attacker_code(0xFFFFF, 0), 0xFFFFF001u);

    for (const int shooter : {4094, 3}) {
        SCOPED_TRACE(shooter);
        EventFixture f;
        f.add_creatures(1);
        f.slots.frame = kLateTick;
        f.slots.attacker = shooter + 1;
        damage_slot(f.slots.slots, 1, 1.0);
        EXPECT_EQ(uint32_t(f.slots.host[1].ex8.w), attacker_code(kLateTick, shooter));
    }

    EventFixture f;
    const std::vector<int> ids = f.add_creatures(1);
    // The script hook stamps the world's frame and not the slots' own, so only the former is set
    // before the damage.
    f.world.set_frame(kLateTick);
    f.world.add_component(ids[1], "DamageModelComponent", {});
    ScriptDamageNotes notes;
    ScriptDamageTarget target{f.world, f.slots.slots.ents, f.slots.live, notes};
    inflict_script_damage(target, ids[1], 1.0, "DAMAGE_MELEE", "", "", 0, 0, ids[0], 0, 0, 0);
    EXPECT_EQ(uint32_t(f.slots.host[1].ex8.w), attacker_code(kLateTick, 0));
    EXPECT_EQ(recent_attacker_id(f.slots.slots, 1, 6), 0) << "the slots' tick is still 0";
    // The window includes its end and counts both ways: a distance of 6 still finds the shooter
    // and 7 does not. The stamp holds only 5, so the distance has to be taken modulo 2^20.
    f.slots.frame = kLateTick + 6;
    EXPECT_EQ(recent_attacker_id(f.slots.slots, 1, 6), ids[0]);
    f.slots.frame = kLateTick + 7;
    EXPECT_EQ(recent_attacker_id(f.slots.slots, 1, 6), 0);
    f.slots.frame = kLateTick - 6;
    EXPECT_EQ(recent_attacker_id(f.slots.slots, 1, 6), ids[0]) << "either way";
    EXPECT_EQ(recent_attacker_id(f.slots.slots, 1), ids[0]);
}

TEST(GpuEventsHits, LoadedEffectsFollowStainsLimitsAndTheShootersHerd) {
    EventFixture f;
    const std::vector<int> ids = f.add_creatures(1);
    f.services.tick = 2000;
    f.slots.host[0].ex8.y = 5;  // the player's herd id 4
    const int type = f.type("data/p/stainer.xml");
    // Each call queues one hit and runs the walk, so the child limit has to count marks left by
    // earlier walks.
    const auto hit = [&] {
        f.add(1, 1, xev_code::hit_creature, float(type + 1));  // victim slot 1, shooter slot 0
        f.run();
    };
    // The WET condition needs a fresh stain: bit 0 with a stain tick within 900 ticks.
    hit();
    EXPECT_EQ(f.count_of("data/p/mark.xml"), 0);
    // The word holds the stain tick above its low eight bits. At tick 2000 an age of 2000 - 1100 =
    // 900 is too old, and 2000 - 1101 = 899 is fresh.
    f.slots.host[1].ex8.z = int32_t(1100u << 8 | 1u);  // stale by one tick
    hit();
    EXPECT_EQ(f.count_of("data/p/mark.xml"), 0);
    f.slots.host[1].ex8.z = int32_t(1101u << 8 | 1u);
    hit();
    hit();
    hit();  // the limit of two children is reached
    const std::vector<int> marks = f.world.entities_with_file_matching("data/p/mark.xml");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(f.world.get_parent(marks[0]), ids[1]);
    // The lane holds the herd id plus 1, so 5 gives 4; the mark takes the shooter's herd although
    // its parent is the victim.
    EXPECT_EQ(field(f.world, marks[0], "SpriteComponent", "mCasterHerdId"), "4");
}

TEST(GpuEventsSpawns, CollisionSpawnsAsProjectileOrAsEntity) {
    EventFixture f;
    // burster.xml marks its spawn as a projectile and so gives a spawn request; dropper.xml does
    // not, and its file is loaded as an entity.
    f.add(3, 4, xev_code::collision_spawn, float(f.type("data/p/burster.xml")));
    f.add(5, 6, xev_code::collision_spawn, float(f.type("data/p/dropper.xml")));
    f.run();
    ASSERT_EQ(f.request_count(), 1);
    EXPECT_EQ(f.requests()[0].x, 3);
    EXPECT_EQ(f.state.rows[size_t(EventRowUse::collision_spawn)].at("data/p/spark.xml"), int(kCastShotRows));
    EXPECT_EQ(f.count_of("data/p/mark.xml"), 1);
}

TEST(GpuEventsSpawns, ExplosionSpawnsBecomeProjectilesUnlessTheyRunScripts) {
    EventFixture f;
    // The list in burster.xml names shard, scripted and rock, with an empty entry after the first.
    // Shard has a velocity and no script, so it turns into a request and no live entity of it
    // remains.
    f.add(3, 4, xev_code::loaded_entities, float(f.type("data/p/burster.xml") + 1));
    f.run();
    ASSERT_EQ(f.request_count(), 1);
    EXPECT_EQ(f.requests()[0].launch_x, 2.0f);  // 120 per second
    EXPECT_EQ(f.requests()[0].launch_y, 0.0f);  // not a number
    EXPECT_EQ(f.count_of("data/p/shard.xml"), 0);
    EXPECT_EQ(f.count_of("data/p/scripted.xml"), 1);
    EXPECT_EQ(f.count_of("data/p/rock.xml"), 1);  // no VelocityComponent: left as it is
    EXPECT_EQ(f.world.spawn_log, nullptr);
}

TEST(GpuEventsSpawns, CreatureAttacksNeedAShooterSlotInUse) {
    EventFixture f;
    f.add_creatures(1);
    f.slots.host[1].ex8.y = 3;
    const int type = f.type("data/p/bolt.xml");
    for (const int code : {0, 3, 2}) {  // none, past the two slots in use, slot 1
        f.add(10, 20, xev_code::script_shot, float(type + 1));
        // The shooter's code and a team value share one number. The 0 and 2 in front come out as
        // the launch (2, 0), as an angle of 0 and a speed of 2 would give.
        f.add(0, 2, 0, float(uint32_t(code) | 2u << kXevTeamShift));
    }
    f.run();
    ASSERT_EQ(f.request_count(), 1);
    const SpawnRequest& r = f.requests()[0];
    EXPECT_FLOAT_EQ(r.launch_x, 2);
    EXPECT_FLOAT_EQ(r.launch_y, 0);
    EXPECT_EQ(f.state.rows[size_t(EventRowUse::attack_by_kind)].at("data/p/bolt.xml"), int(kCastShotRows));
}

}  // namespace
}  // namespace kr
