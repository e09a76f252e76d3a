// The walk itself: its bound of 512 records, the host queue, pairs cut off at
// the end, the count word, blasts and the explosion list, the rigid-body
// pushes, bounce effects with their row cache, and critical hits.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "gpu_events_fixture.h"

namespace kr {
namespace {

using test::EventFixture;

// Drives the walk to its edges: too many records, pairs cut short, full tables and limits per
// tick. Electricity events serve as a plain counter, since one with data 1 leaves one live entity
// that count_of can find. For the physics, record_bodies swaps the services for fakes that write
// their arguments into BodyCalls, and two_halves packs the vectors that body events carry. Tests
// that run the walk more than once change services.tick in between, because limits, ages and
// caches live on in the fixture's state.
constexpr const char* kElectricity = "data/entities/misc/electricity.xml";

TEST(GpuEventsWalk, OnlyTheFirst512RecordsAreHandledAndTheCountIsCleared) {
    EventFixture f;
    // The count may exceed the array, so it is set to 600 while the writes wrap: the last 88 land
    // on the first 88. Using add here would index past the end.
    for (int i = 0; i < 600; ++i) f.events.events[i % kProjectileEventsMax] = {float(i), 0, xev_code::electricity, 1};
    f.events.count = 600;
    f.run();
    EXPECT_EQ(f.count_of(kElectricity), 512);
    EXPECT_EQ(f.events.count, 0u);
}

TEST(GpuEventsWalk, HostEventsFillOnlyUpTo512AndTheQueueEmpties) {
    EventFixture f;
    for (int i = 0; i < 510; ++i) f.add(0, 0, xev_code::electricity, 0);
    // The 510 records leave room for two host events. The third is dropped and not kept for the
    // next walk, and the 510 themselves make no entity because their data is 0.
    for (int i = 0; i < 3; ++i) f.state.host_queue.push_back({0, 0, xev_code::electricity, 1});
    f.run();
    EXPECT_EQ(f.count_of(kElectricity), 2);
    EXPECT_TRUE(f.state.host_queue.empty());
}

// A pair in the last place is dropped whole, never taken as a hit on the slot its
// x names: the hit itself, with the same lanes, loads a mark on the player.
TEST(GpuEventsWalk, PairWithoutItsSecondRecordIsDropped) {
    const std::pair<float, int> cases[] = {
        {xev_code::hit_creature, 1}, {xev_code::twin_needed, 0}, {xev_code::twin_ended, 0}, {xev_code::script_shot, 0}};
    for (const auto& [code, marks] : cases) {
        SCOPED_TRACE(code);
        EventFixture f;
        f.add_creatures(0);
        const int hitter = f.type("data/p/marker.xml");
        f.add(1, 1, xev_code::electricity, 1);
        f.add(0, 0, code, float(hitter + 1));
        f.run();
        EXPECT_EQ(f.count_of(kElectricity), 1);
        EXPECT_EQ(f.count_of("data/p/mark.xml"), marks);
        EXPECT_EQ(f.events.count, 0u);
    }
}

struct BodyCalls {
    std::vector<std::tuple<int, float, float, float>> velocities;
    std::vector<std::tuple<int, float, float, float, float>> impulses;
    std::vector<std::vector<float>> explosions, pushes, blasts;
};

void record_bodies(EventFixture& f, BodyCalls& calls) {
    EventBodyServices& b = f.services.bodies;
    // Slot 3 owns three bodies, but body 8 has no state to read, so a steer has to pass over it
    // and go on to 9.
    b.live_bodies_of_slot = [](int slot) { return slot == 3 ? std::vector<int>{7, 8, 9} : std::vector<int>{}; };
    b.body_state = [](int body) -> std::optional<BodyMotion> {
        if (body == 8) return std::nullopt;
        return BodyMotion{0.5f, -1.0f, 0.25f};
    };
    b.set_velocity = [&](int body, float vx, float vy, float w) { calls.velocities.emplace_back(body, vx, vy, w); };
    b.apply_impulse_at = [&](int body, float x, float y, float ix, float iy) {
        calls.impulses.emplace_back(body, x, y, ix, iy);
    };
    b.add_explosion = [&](float x, float y, float r, float f1, float f2) {
        calls.explosions.push_back({x, y, r, f1, f2});
    };
    b.radial_impulse = [&](float x, float y, float r, float s) { calls.pushes.push_back({x, y, r, s}); };
    b.body_blast = [&](float x, float y, float r, float d, float e, float st) {
        calls.blasts.push_back({x, y, r, d, e, st});
    };
}

// Two 16-bit halves travel in one float lane, low in the lower bits and high in the upper.
// bit_cast keeps the bits, where a conversion would change them. Values such as 1.5 and -2 fit a
// half exactly, so results can be compared for equality.
float two_halves(float low, float high) {
    return std::bit_cast<float>(uint32_t(half_bits(low)) | uint32_t(half_bits(high)) << 16);
}

TEST(GpuEventsBodies, SteerMovesEveryLiveBodyAndAnImpulseTheFirst) {
    EventFixture f;
    BodyCalls calls;
    record_bodies(f, calls);
    // The slot is coded as its distance below the event's base code, so base - 3 is slot 3.
    f.add(3, 0, xev_code::body_velocity - 3, two_halves(6, 0));  // weight 3 of 6 toward (6, 0)
    f.add(10, 20, xev_code::body_impulse - 3, two_halves(1.5f, -2));
    f.add(10, 20, xev_code::body_impulse - 4, two_halves(1, 1));  // slot 4 owns no live body
    f.run();
    // V = (3, -6); V' = V + (t - V) * 3 / 6 = (4.5, -3); set as V' / 6 with the angular velocity kept.
    ASSERT_EQ(calls.velocities.size(), 2u);
    EXPECT_EQ(calls.velocities[0], std::make_tuple(7, 0.75f, -0.5f, 0.25f));
    EXPECT_EQ(calls.velocities[1], std::make_tuple(9, 0.75f, -0.5f, 0.25f));
    ASSERT_EQ(calls.impulses.size(), 1u);
    EXPECT_EQ(calls.impulses[0], std::make_tuple(7, 10.0f, 20.0f, 1.5f, -2.0f));
}

TEST(GpuEventsBlasts, ExplosionsOfAKindPushesAndTheListOfFourTicks) {
    EventFixture f;
    BodyCalls calls;
    record_bodies(f, calls);
    const int burster = f.type("data/p/burster.xml");
    // Here the code lane is the radius and data the strength; -1 announces a second record.
    f.add(50, 60, 12, -1);                      // a kind's explosion
    f.add(0.5f, 0.25f, float(burster + 1), 0);  // its second record: forces and type + 1
    f.add(70, 80, 3, 2);                        // a push strong enough to eat into bodies
    f.add(90, 95, 4, -1);                       // an explosion cut off at the end: a plain push
    f.run();

    ASSERT_EQ(f.state.explosions.size(), 1u);
    EXPECT_EQ(f.state.explosions[0].radius, 12);
    EXPECT_TRUE(f.state.explosions[0].hole);
    EXPECT_EQ(f.state.explosions[0].tick, 100);
    EXPECT_EQ(calls.explosions, (std::vector<std::vector<float>>{{50, 60, 12, 0.5f, 0.25f}}));
    EXPECT_EQ(calls.pushes, (std::vector<std::vector<float>>{{70, 80, 3, 2}, {90, 95, 4, -1}}));
    // The kind's durability 10, energy 20,000 and stain radius 0; the pushes keep the defaults.
    EXPECT_EQ(calls.blasts, (std::vector<std::vector<float>>{
                                {50, 60, 12, 10, 20000, 0}, {70, 80, 3, 10, 20000, 0}, {90, 95, 4, 10, 20000, 0}}));

    // An explosion from tick 100 has an age of 4 at tick 104 and stays, and goes at 105. The walk
    // clears old ones even when no event has come in.
    f.services.tick = 104;
    f.run();
    EXPECT_EQ(f.state.explosions.size(), 1u);
    f.services.tick = 105;
    f.run();
    EXPECT_TRUE(f.state.explosions.empty());
}

TEST(GpuEventsBlasts, OnlyLargerBlastsNearThePlayerReachTheMusic) {
    struct Case {
        float r, x, y, largest;
        bool taken;
    };
    // With the player at (100, 50), a distance of 245.5 across and 153 down still counts, while
    // 246 across or 154 down is too far. Radius 32 is too small, and 40 does not beat an earlier
    // 40.
    const Case cases[] = {{40, 100 + 245.5f, 50 + 153, 0, true},
                          {40, 100 - 246, 50, 0, false},
                          {40, 100, 50 + 154, 0, false},
                          {32, 100, 50, 0, false},
                          {40, 100, 50, 40, false}};  // not above the largest so far
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EventFixture f;
        f.slots.ctrl[kCtrlPlayerX] = 100;
        f.slots.ctrl[kCtrlPlayerY] = 50;
        f.world.set_frame(77);
        float largest = c.largest;
        int frame = -1;
        f.services.music = {[&] { return largest; }, [&](float r, int at) { largest = r, frame = at; }};
        f.add(c.x, c.y, c.r, -1);
        // The second record completes the explosion; without it the event would be cut off and
        // turn into a plain push.
        f.add(0, 0, 0, 0);
        f.run();
        // The frame comes from the world, 77, not from the walk's tick of 100.
        EXPECT_EQ(frame, c.taken ? 77 : -1);
        EXPECT_EQ(largest, c.taken ? c.r : c.largest);
    }
}

TEST(GpuEventsBounce, TenPerTickAndEachFileAskedForARowOnce) {
    EventFixture f;
    const int slot = 42;
    f.projectiles[slot].d.x = f.type("data/p/bouncer.xml");
    f.projectiles[slot].d.z = 0x200;  // mode 2
    f.projectiles[slot].e.z = 1;
    for (int i = 0; i < 11; ++i) f.add(float(i), 5, xev_code::bounce, float(slot));
    f.run();
    ASSERT_EQ(f.request_count(), 10);
    // All ten effects use one file, and its row is kept after the first request, so a single row
    // is taken.
    EXPECT_EQ(f.system.single_rows, 1);
    EXPECT_EQ(f.requests()[9].x, 9.0f);
    EXPECT_EQ(f.requests()[0].shot, float(kCastShotRows));

    // A new tick starts a new count.
    f.services.tick = 102;
    // Tick 102 is even like 100 and writes to the same request list, so the three add to the ten
    // already there.
    for (int i = 0; i < 3; ++i) f.add(0, 0, xev_code::bounce, float(slot));
    f.run();
    EXPECT_EQ(f.request_count(), 13);
    EXPECT_EQ(f.system.single_rows, 1);
}

TEST(GpuEventsBounce, AFileWithoutARowStaysWithoutOne) {
    EventFixture f;
    f.projectiles[7].d.x = f.type("data/p/bouncer.xml");
    // With the rows used up the request fails, and the -1 is stored like a row. Freeing the rows
    // further down does not help, as the stored -1 still decides.
    f.system.single_rows = int(kSingleShotRows);  // no row left
    f.add(0, 0, xev_code::bounce, 7);
    f.run();
    EXPECT_EQ(f.state.rows[size_t(EventRowUse::bounce)].at("data/p/spark.xml"), -1);

    f.system.single_rows = 0;
    f.services.tick = 102;
    f.add(0, 0, xev_code::bounce, 7);
    f.run();
    EXPECT_EQ(f.request_count(), 0);
    EXPECT_EQ(f.system.single_rows, 0);  // never asked again
}

TEST(GpuEventsCriticalHit, TheSixtyFourthParticleIsTheLastButTheTickIsKept) {
    EventFixture f;
    constexpr const char* kParticle = "data/entities/particles/critical_hit.xml";
    // With 63 alive, the first hit makes the 64th and the second makes none, though it still
    // stamps its tick. The slot outside the table does neither.
    for (int i = 0; i < 63; ++i) f.world.spawn_from_xml(kParticle, 0, 0, 0, false, nullptr);
    f.add(1, 2, xev_code::critical_hit, 5);
    f.add(1, 2, xev_code::critical_hit, 6);
    f.add(1, 2, xev_code::critical_hit, 4096);  // outside the table
    f.run();
    EXPECT_EQ(f.count_of(kParticle), 64);
    EXPECT_EQ(f.state.critical_hit_tick[5], 100);
    EXPECT_EQ(f.state.critical_hit_tick[6], 100);
    EXPECT_EQ(f.state.critical_hit_tick[7], kCriticalHitNever);
}

TEST(GpuEventsLogs, TheLinesOfTheThreeSwitches) {
    EventFixture f;
    f.services.logs = {true, true, true};
    const int bolt = f.type("data/p/bolt.xml");
    f.add(1, 2, xev_code::twin_needed, 40000);  // outside the table: no line
    // The second record is still needed, or the next event would be read as the rest of this one.
    f.add(9, float(bolt), 0, 0);
    f.add(1, 2, xev_code::twin_needed, 3);
    f.add(9, float(bolt), 0, 0);
    f.add(1, 2, xev_code::twin_needed, 3);
    f.add(9, 77, 0, 0);  // no kind of that type
    f.add(5, 6, xev_code::critical_hit, 2);
    // This test sets no body services, so the line does not depend on a body being found.
    f.add(7, 8, xev_code::body_impulse - 3, two_halves(0.5f, -1));
    f.add(10, 20, 4.5f, 2);
    f.add(10, 20, 4.5f, 1);  // a weak push: no line
    testing::internal::CaptureStdout();
    f.run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "frame 100: twin event type " + std::to_string(bolt) +
                  " data/p/bolt.xml creature 0\n"
                  "frame 100: twin event type 77 ? creature -1\n"
                  "frame 100: critical hit on slot 2 at (5, 6)\n"
                  "frame 100: projectile impulse (0.500, -1.000) on slot 3 at (7, 8)\n"
                  "frame 100: blast event 2.0 at (10, 20) r 4.5 type -\n");
}

}  // namespace
}  // namespace kr
