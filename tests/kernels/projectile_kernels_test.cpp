// proj_spawn and proj_step on lavapipe: shots uploaded by the projectile
// system, whole ticks through the simulation recording, the slots read back
// from fprojRead and the events from fxXev. The window's view is at the world
// origin, so window cells are world cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gpu/far_map.h"
#include "projectile_world.h"

namespace kr::test {
namespace {

// Air is listed first and so has index 0, the value WallHitFreesTheSlotRaisesABlastAndCarvesAHole
// compares cell words with to find the carved cells.
constexpr std::string_view kMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" wang_color="ff808080" durability="8" />
)";

// Without gravity and friction a projectile keeps its launch velocity, so the tests can predict
// places by multiplying speed by ticks.
constexpr const char* kStill = R"(<VelocityComponent gravity_y="0" air_friction="0"/>)";

// The second argument replaces the still velocity component instead of adding to it. A kind with a
// further component and no gravity therefore has to pass kStill along with it, as the scripted and
// homing kinds do. Kinds with a config_explosion child are written out in full, because the
// projectile tag built here closes itself.
std::string entity(const std::string& projectile, const std::string& rest = kStill) {
    return "<Entity><ProjectileComponent " + projectile + "/>" + rest + "</Entity>";
}

// One world serves the tests of this file; the static is built on the first call and keeps its
// state between tests, so a test has to restart it before use. Speeds in the XML are per second at
// 60 ticks: 300 becomes 5 cells a tick and 60 becomes 1. Gravity is divided by 60 twice, so the
// ember's 360 becomes 360 / 3600 = 0.1 cells per tick squared.
ProjectileStepWorld& world() {
    static ProjectileStepWorld w(
        kMaterials,
        {
            {"data/spark.xml", entity(R"(speed_min="300" speed_max="300" lifetime="200")")},
            {"data/ember.xml", entity(R"(speed_min="60" speed_max="60" lifetime="200")",
                                      R"(<VelocityComponent gravity_y="360" air_friction="0"/>)")},
            {"data/carrier.xml", entity(R"(speed_min="60" speed_max="60" lifetime="200")")},
            {"data/bouncer.xml",
             entity(R"(speed_min="300" speed_max="300" lifetime="200" bounces_left="2" bounce_energy="1")")},
            {"data/bomb.xml",
             "<Entity><ProjectileComponent speed_min=\"300\" speed_max=\"300\" lifetime=\"200\" "
             "on_death_explode=\"1\"><config_explosion explosion_radius=\"4\"/>"
             "</ProjectileComponent>" +
                 std::string(kStill) + "</Entity>"},
            {"data/flash_bomb.xml",
             "<Entity><ProjectileComponent lifetime=\"1\" on_death_explode=\"1\">"
             "<config_explosion explosion_radius=\"4\"/></ProjectileComponent>" +
                 std::string(kStill) + "</Entity>"},
            {"data/scripted.xml",
             entity(R"(speed_min="60" speed_max="60" lifetime="200")",
                    std::string(kStill) + R"(<LuaComponent script_source_file="data/scripts/fizz.lua"/>)")},
            {"data/scripts/fizz.lua", "-- nothing\n"},
            {"data/homing.xml", entity(R"(speed_min="60" speed_max="60" lifetime="200")",
                                       std::string(kStill) + R"(<HomingComponent max_turn_rate="0.5"/>)")},
        });
    return w;
}

// Restarting also puts the tick count back to 0, which
// EffectAnimationRequestShowsTheAnimationAlone relies on when it expects tick 1 and the odd
// request list.
ProjectileStepWorld& fresh() {
    ProjectileStepWorld& w = world();
    w.restart();
    return w;
}

// Registering a kind that is already packed gives back its existing index, so this can be called
// before or after the shot and still match the d.x lane of the slot.
int type_of(ProjectileStepWorld& w, const std::string& file) {
    return w.projectiles.types().register_type(w.kinds.get(file));
}

TEST(ProjectileKernels, SparkMovesFiveCellsATickAndEmberFalls) {
    ProjectileStepWorld& w = fresh();
    ASSERT_TRUE(w.shoot("data/spark.xml", 100.5f, 300.5f, 1, 0));
    ASSERT_TRUE(w.shoot("data/ember.xml", 100.5f, 200.5f, 1, 0));
    w.run_ticks(1);
    // A shot is launched and makes its first move within the same tick, so this snapshot already
    // holds one step. The later difference of 10 cells is the two further ticks at 5 cells each.
    const std::vector<FProj> first = w.slots();
    ASSERT_EQ(ProjectileStepWorld::live(first), (std::vector<int>{0, 1}));
    w.run_ticks(2);
    const std::vector<FProj> s = w.slots();
    const FProj& spark = s[0];
    EXPECT_EQ(spark.d.x, type_of(w, "data/spark.xml"));
    EXPECT_EQ(spark.d.w, first[0].d.w) << "the serial stays";
    EXPECT_NE(spark.d.w, s[1].d.w);
    EXPECT_FLOAT_EQ(spark.e.z, 1.0f) << "shot by the player";
    EXPECT_NEAR(spark.a.x - first[0].a.x, 10.0f, 1e-3);
    EXPECT_NEAR(spark.a.y, 300.5f, 1e-4);
    EXPECT_FLOAT_EQ(spark.c.z, 3.0f);

    const FProj& ember = s[1];
    EXPECT_NEAR(ember.a.z, 1.0f, 1e-4);
    EXPECT_NEAR(ember.a.w, 0.3f, 1e-4) << "0.1 cells per tick squared for three ticks";
    // Gravity is added to the velocity before the move: the three steps are 0.1, 0.2 and 0.3,
    // together 0.6 cells. Moving first would give 0 + 0.1 + 0.2 = 0.3.
    EXPECT_NEAR(ember.a.y - 200.5f, 0.1f * (1 + 2 + 3), 1e-3);
}

TEST(ProjectileKernels, WallHitFreesTheSlotRaisesABlastAndCarvesAHole) {
    ProjectileStepWorld& w = fresh();
    w.fill(300, 250, 64, 100, "rock");
    w.upload();
    const int bomb = type_of(w, "data/bomb.xml");
    ASSERT_TRUE(w.shoot("data/bomb.xml", 290.5f, 300.5f, 1, 0));
    // The rock face is 9.5 cells away, so at 5 cells a tick the bomb hits in its second tick. The
    // other two ticks leave time for the carving to reach the cells.
    w.run_edit_ticks(4);
    const FProj p = w.slots()[0];
    // The serial in d.w doubles as the mark of a used slot: 0 means free. The other lanes stay
    // readable, which is how the place of the hit can be checked.
    EXPECT_EQ(p.d.w, 0) << "freed at the wall";
    EXPECT_NEAR(p.a.x, 300.0f, 0.02f) << "a freed slot keeps its lanes";

    // Events stay until they are taken, so the blast of the second tick is still here after the
    // fourth. A blast takes two records: the first has the place and the radius in z, the second
    // the push and, in z, the type index plus 1.
    const std::vector<ProjectileEvent> ev = w.take_events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_NEAR(ev[0].x, 300.0f, 0.02f);
    EXPECT_FLOAT_EQ(ev[0].z, 4.0f);
    EXPECT_FLOAT_EQ(ev[0].w, -1.0f);
    EXPECT_FLOAT_EQ(ev[1].z, float(bomb + 1));
    EXPECT_NEAR(ev[1].y, 0.2f, 1e-3) << "the push strengths travel as halves";

    w.read_back();
    int carved = 0, far = 0;
    for (int y = 250; y < 350; ++y)
        for (int x = 300; x < 364; ++x) {
            // The distance is taken from the cell's centre to the point of impact at (300, 300.5).
            // Half a disc of radius 4 covers about 25 cells, so more than 15 leaves room for a
            // ragged edge, and nothing may be missing beyond 6 cells.
            if (w.material_at(x, y) != 0) continue;
            ++carved;
            far += std::hypot(x + 0.5 - 300.0, y + 0.5 - 300.5) > 6.0;
        }
    EXPECT_GT(carved, 15) << "half a disc of radius 4 inside the rock";
    EXPECT_EQ(far, 0);
    EXPECT_EQ(w.material_at(301, 300), uint32_t(w.material("air")));
    EXPECT_EQ(w.material_at(310, 300), uint32_t(w.material("rock")));
}

// With no live slot left the gathering pass runs over a closed gate; the
// next shot opens it and moves as the first did.
TEST(ProjectileKernels, ShotAfterTheSlotsWentIdleLaunchesAndMoves) {
    ProjectileStepWorld& w = fresh();
    w.fill(300, 250, 64, 100, "rock");
    w.upload();
    ASSERT_TRUE(w.shoot("data/bomb.xml", 290.5f, 300.5f, 1, 0));
    w.run_edit_ticks(8);
    ASSERT_TRUE(ProjectileStepWorld::live(w.slots()).empty());
    // Both gates are checked while closed, because the shot below proves nothing about reopening
    // them unless they were shut first.
    EXPECT_FALSE(w.fx_gate_open(FxGate::gather));
    EXPECT_FALSE(w.fx_gate_open(FxGate::spawn));
    ASSERT_TRUE(w.shoot("data/spark.xml", 100.5f, 200.5f, 1, 0));
    w.run_ticks(1);
    const std::vector<FProj> first = w.slots();
    ASSERT_EQ(ProjectileStepWorld::live(first).size(), 1u);
    // The slot is looked up instead of assumed to be 0, so the test does not depend on which free
    // slot the new shot gets.
    const int k = ProjectileStepWorld::live(first)[0];
    w.run_ticks(2);
    EXPECT_NEAR(w.slots()[size_t(k)].a.x - first[size_t(k)].a.x, 10.0f, 1e-3);
}

TEST(ProjectileKernels, TwoBouncesThenTheHitKills) {
    ProjectileStepWorld& w = fresh();
    // The two walls leave a gap from x = 290 to 310. From 300.5 the hits come after 9.5, 29.5 and
    // 49.5 cells of flight; the checks after 3, 7 and 11 ticks, at most 15, 35 and 55 cells, each
    // fall just after one of them.
    w.fill(310, 250, 20, 100, "rock");
    w.fill(270, 250, 20, 100, "rock");
    w.upload();
    ASSERT_TRUE(w.shoot("data/bouncer.xml", 300.5f, 300.5f, 1, 0));
    w.run_ticks(3);
    FProj p = w.slots()[0];
    ASSERT_NE(p.d.w, 0);
    // c.w counts the bounces left, from 2 down. A hit that finds it at 0 frees the slot instead of
    // reflecting.
    EXPECT_FLOAT_EQ(p.c.w, 1.0f);
    EXPECT_FLOAT_EQ(p.a.z, -5.0f) << "reflected with all its energy";
    EXPECT_GT(p.a.x, 290.0f);
    EXPECT_LT(p.a.x, 310.0f);
    w.run_ticks(4);
    p = w.slots()[0];
    ASSERT_NE(p.d.w, 0);
    EXPECT_FLOAT_EQ(p.c.w, 0.0f);
    EXPECT_FLOAT_EQ(p.a.z, 5.0f);
    w.run_ticks(4);
    p = w.slots()[0];
    EXPECT_EQ(p.d.w, 0) << "no bounce left: the third hit kills";
    EXPECT_NEAR(p.a.x, 310.0f, 0.02f);
}

TEST(ProjectileKernels, TimerPayloadLaunchesOnTime) {
    ProjectileStepWorld& w = fresh();
    Shot shot;
    auto payload = std::make_unique<Shot>();
    payload->projectiles.push_back({"data/spark.xml", "", {}});
    ShotProjectile carrier{"data/carrier.xml", "", {}};
    // The trigger fires at an age of 2 ticks. It owns its payload through the unique_ptr, so the
    // payload has to be moved in, and the carrier in turn into the shot.
    carrier.triggers.push_back({1, 2, std::move(payload)});
    shot.projectiles.push_back(std::move(carrier));
    ASSERT_TRUE(w.shoot(shot, 100.5f, 300.5f, 1, 0));
    w.run_ticks(2);
    ASSERT_EQ(ProjectileStepWorld::live(w.slots()), std::vector<int>{0}) << "queued at age 2, launched next tick";
    w.run_ticks(1);
    const std::vector<FProj> s = w.slots();
    ASSERT_EQ(ProjectileStepWorld::live(s), (std::vector<int>{0, 1}));
    EXPECT_EQ(s[1].d.x, type_of(w, "data/spark.xml"));
    // The carrier moves 1 cell a tick and is at 102.5 when the payload is queued. The spark starts
    // there in the third tick and makes its first step of 5 cells at once, while the carrier moves
    // on to 103.5.
    EXPECT_NEAR(s[1].a.x, 102.5f + 5.0f, 1e-3) << "from the carrier's place, along its heading";
    EXPECT_NEAR(s[1].a.y, 300.5f, 1e-3);
    EXPECT_FLOAT_EQ(s[1].e.z, s[0].e.z) << "the carrier's shooter";
    EXPECT_NEAR(s[0].a.x, 103.5f, 1e-3);
    w.run_ticks(2);
    EXPECT_EQ(ProjectileStepWorld::live(w.slots()).size(), 2u) << "the timer fires once";
}

TEST(ProjectileKernels, KillFreesAndHandOverParks) {
    ProjectileStepWorld& w = fresh();
    ASSERT_TRUE(w.shoot("data/carrier.xml", 100.5f, 300.5f, 1, 0, 2));
    w.run_ticks(1);
    std::vector<FProj> s = w.slots();
    // The write replaces the whole flags lane, so the new bit is joined to the flags just read
    // back to keep the others.
    w.write_lane(0, fproj_lane::flags, s[0].d.z | fproj_flag::killed);
    w.write_lane(1, fproj_lane::flags, s[1].d.z | fproj_flag::handed_over);
    // Drops what the launch may have raised, so that the emptiness check below speaks for the next
    // two ticks alone.
    w.take_events();
    w.run_ticks(2);
    const std::vector<FProj> parked = w.slots();
    EXPECT_EQ(parked[0].d.w, 0);
    ASSERT_EQ(parked[1].d.w, s[1].d.w);
    EXPECT_FLOAT_EQ(parked[1].a.x, s[1].a.x) << "no more movement";
    EXPECT_FLOAT_EQ(parked[1].c.z, s[1].c.z);
    EXPECT_TRUE(w.take_events().empty()) << "a slot without a twin ends quietly";

    // The handed-over slot keeps its serial and stands still until it is killed. Unlike slot 0, it
    // then reports the end of its twin, as a pair of records with the place in the first and the
    // serial in the second.
    w.write_lane(1, fproj_lane::flags, parked[1].d.z | fproj_flag::killed);
    w.run_ticks(1);
    EXPECT_EQ(w.slots()[1].d.w, 0);
    const std::vector<ProjectileEvent> ev = w.take_events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_FLOAT_EQ(ev[0].z, xev_code::twin_ended);
    EXPECT_FLOAT_EQ(ev[0].w, 1.0f);
    EXPECT_FLOAT_EQ(ev[0].x, s[1].a.x);
    EXPECT_FLOAT_EQ(ev[1].x, float(s[1].d.w));
}

TEST(ProjectileKernels, CpuScriptKindAsksForItsTwinOnce) {
    ProjectileStepWorld& w = fresh();
    const int type = type_of(w, "data/scripted.xml");
    // The plain spark takes slot 0, which puts the scripted projectile in slot 1. It also shows
    // that a kind without a script asks for no twin: the two events below are one request.
    ASSERT_TRUE(w.shoot("data/spark.xml", 100.5f, 100.5f, 1, 0));
    ASSERT_TRUE(w.shoot("data/scripted.xml", 100.5f, 300.5f, 1, 0));
    w.run_ticks(1);
    const FProj p = w.slots()[1];
    std::vector<ProjectileEvent> ev = w.take_events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_FLOAT_EQ(ev[0].z, xev_code::twin_needed);
    EXPECT_FLOAT_EQ(ev[0].w, 1.0f);
    EXPECT_FLOAT_EQ(ev[0].x, 100.5f);
    EXPECT_FLOAT_EQ(ev[1].x, float(p.d.w));
    // The type index travels as it is here, whereas blast and creature hit events carry it plus 1.
    EXPECT_FLOAT_EQ(ev[1].y, float(type));
    EXPECT_FLOAT_EQ(ev[1].z, 1.0f);
    EXPECT_FLOAT_EQ(ev[1].w, 0.0f) << "no linked entity";
    w.run_ticks(1);
    EXPECT_TRUE(w.take_events().empty());
    // Ending it reports the end of its twin.
    w.write_lane(1, fproj_lane::flags, w.slots()[1].d.z | fproj_flag::killed);
    w.run_ticks(1);
    ev = w.take_events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_FLOAT_EQ(ev[0].z, xev_code::twin_ended);
    EXPECT_FLOAT_EQ(ev[1].x, float(p.d.w));
}

TEST(ProjectileKernels, EffectAnimationRequestShowsTheAnimationAlone) {
    ProjectileStepWorld& w = fresh();
    // This tick moves the world on to tick 1, so the request goes into the list for odd ticks,
    // whose count is checked below.
    w.run_ticks(1);
    ASSERT_TRUE(w.projectiles.queue_spawn(w.tick, 40.5f, 60.5f, 0, 0, -3.0f, 0, 0, 0));
    w.run_ticks(1);
    EXPECT_TRUE(ProjectileStepWorld::live(w.slots()).empty());
    EXPECT_EQ(w.projectiles.spawn->request_count[1], 0) << "the list of the tick's parity is consumed";
    // Word 4 holds the instance count and words 8 to 11 the first instance: x, y, animation and
    // starting tick. The place is stored as float bits in integer words, hence the memcpy.
    const std::vector<uint32_t> ctl = w.read_words(w.g.fxCtl, 12);
    EXPECT_EQ(ctl[4], 1u) << "one instance";
    float x, y;
    std::memcpy(&x, &ctl[8], 4);
    std::memcpy(&y, &ctl[9], 4);
    EXPECT_FLOAT_EQ(x, 40.5f);
    EXPECT_FLOAT_EQ(y, 60.5f);
    EXPECT_EQ(ctl[10], 2u) << "effect animation 2";
    EXPECT_EQ(ctl[11], 1u) << "started on tick 1";
}

TEST(ProjectileKernels, HomingTurnsTowardsTheNearestCreatureOfAnotherHerd) {
    ProjectileStepWorld& w = fresh();
    // The creature of the shooter's herd is the nearer one, about 10 cells above the shot against
    // 40 below, so choosing by distance alone would turn the projectile up. The other lies almost
    // at a right angle to the heading, far more than 0.5 radians, so the turn limit decides the
    // result. Record 0 stays empty.
    const EntityState records[3] = {EntityState(), creature_at(100, 290, 0), creature_at(100, 340, 1)};
    w.upload_records(records);
    ASSERT_TRUE(w.shoot("data/homing.xml", 100.5f, 300.5f, 1, 0, 1, 1, 0));
    w.run_ticks(1);
    const FProj p = w.slots()[0];
    EXPECT_NEAR(p.a.z, std::cos(0.5f), 1e-4) << "turned by the largest turn of a tick";
    EXPECT_NEAR(p.a.w, std::sin(0.5f), 1e-4) << "down, away from the shooter's own herd";
}

TEST(ProjectileKernels, EntityHitAddsPendingDamageOutsideTheShootersHerd) {
    ProjectileStepWorld& w = fresh();
    const EntityState records[2] = {EntityState(), creature_at(200, 300, 1)};
    w.upload_records(records);
    // Both sparks reach the creature within two ticks. The first covers the 7.5 cells to the edge
    // of the box at 198; the second, of the target's herd, ends at 200.5, over the creature, and
    // lives on.
    ASSERT_TRUE(w.shoot("data/spark.xml", 190.5f, 300.5f, 1, 0, 1, 1, 0));
    ASSERT_TRUE(w.shoot("data/spark.xml", 210.5f, 300.5f, -1, 0, 1, 1, 1));
    w.run_ticks(2);
    const std::vector<FProj> s = w.slots();
    EXPECT_EQ(s[0].d.w, 0) << "died on the hit";
    EXPECT_NEAR(s[0].a.x, 198.0f, 1e-3) << "where it entered the box";
    EXPECT_NE(s[1].d.w, 0) << "the target's own herd passes";
    // Damage is summed as an integer in thousandths: 0.1 becomes 100.
    EXPECT_EQ(w.read_records()[1].x.x, 100) << "damage 0.1, pending for the entities kernel";
    const std::vector<ProjectileEvent> ev = w.take_events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_FLOAT_EQ(ev[0].z, xev_code::hit_creature);
    EXPECT_FLOAT_EQ(ev[0].x, 1.0f);
    EXPECT_FLOAT_EQ(ev[0].y, 1.0f);
    EXPECT_FLOAT_EQ(ev[0].w, float(type_of(w, "data/spark.xml") + 1));
}

// Shots with spread that die at a wall, and later shots away from it.
std::vector<FProj> busy_run(ProjectileStepWorld& w) {
    // Restarting here, not in the caller, gives both runs the same tick, serials and cells to
    // start from. The shots use EXPECT because a gtest ASSERT cannot return from a function with a
    // result.
    w.restart();
    w.fill(112, 0, 10, 576, "rock");
    w.upload();
    Shot shot;
    shot.numbers["spread_degrees"] = 40;
    for (int i = 0; i < 20; ++i) shot.projectiles.push_back({"data/spark.xml", "", {}});
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(w.shoot(shot, 100.5f, 100.5f + 100 * k, 1, 0));
    // After two ticks the 60 sparks have flown at most 10 of the 11.5 cells to the wall, so they
    // still hold their slots when the next 40 are launched. Three more ticks take them into the
    // rock.
    w.run_ticks(2);
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(w.shoot(shot, 110.5f, 150.5f + 100 * k, -1, 0.2f));
    w.run_ticks(3);
    return w.slots();
}

TEST(ProjectileKernels, TwoRunsGiveTheSameSlotsAndSerials) {
    ProjectileStepWorld& w = world();
    const std::vector<FProj> a = busy_run(w);
    const std::vector<FProj> b = busy_run(w);
    const std::vector<int> live = ProjectileStepWorld::live(a);
    EXPECT_EQ(live.size(), 40u) << "the first shots died at the wall, the later ones fly away from it";
    EXPECT_EQ(live, ProjectileStepWorld::live(b));
    // The 60 early and 40 later sparks fill 100 slots. Comparing bytes includes the freed ones,
    // whose lanes stay, and demands equal bits, not just nearly equal floats.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), 100 * sizeof(FProj)), 0);
}

TEST(ProjectileKernels, FarBlockStopsAProjectileOutsideTheWindow) {
    ProjectileStepWorld& w = fresh();
    // Block (17, 4) of a map at the world origin, in slot 3, all rock: cells x 1088..1151, y 256..319.
    constexpr uint32_t kBlockWords = 64 * 64;
    const std::vector<uint32_t> rock(kBlockWords, uint32_t(w.material("rock")));
    w.g.upload(w.g.farCells, 3 * kBlockWords * 4, rock.data(), kBlockWords * 4);
    auto* map = static_cast<uint32_t*>(w.mapped.farMapPtr);
    std::fill(map, map + kFarMapWords, 0u);
    map[kFarMapWidth] = map[kFarMapHeight] = kFarMapSide;
    // An entry is the slot plus 1, so slot 3 is written as 4 and 0 means that no block is
    // resident. Entries run row by row: row 4, column 17.
    map[kFarMapBlocks + 4 * kFarMapSide + 17] = 4;
    ASSERT_TRUE(w.shoot("data/spark.xml", 1070.5f, 300.5f, 1, 0));
    ASSERT_TRUE(w.shoot("data/spark.xml", 1070.5f, 200.5f, 1, 0));
    w.run_ticks(5);
    // The map belongs to the shared world, so it is emptied again before the checks; otherwise the
    // block would still stand in later tests.
    std::fill(map, map + kFarMapWords, 0u);
    const std::vector<FProj> s = w.slots();
    EXPECT_EQ(s[0].d.w, 0) << "stopped by the far block";
    EXPECT_NEAR(s[0].a.x, 1088.0f, 0.02f);
    EXPECT_NE(s[1].d.w, 0) << "free where no block is resident";
    // The second spark flies at y = 200.5, above the block's first row at 256, and covers its full
    // 5 ticks of 5 cells.
    EXPECT_NEAR(s[1].a.x, 1070.5f + 25.0f, 1e-2);
}

TEST(ProjectileKernels, SixHundredExplosionsLeaveEditsAt256) {
    ProjectileStepWorld& w = fresh();
    Shot shot;
    for (int i = 0; i < 200; ++i) shot.projectiles.push_back({"data/flash_bomb.xml", "", {}});
    // These 600 bombs live for one tick and so explode together, asking for more edits and event
    // pairs than fit. The counts must stop at the capacity and not run on with the requests, since
    // a reader takes them as the number of records present.
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(w.shoot(shot, 500.5f, 100.5f + k, 1, 0));
    w.run_ticks(1);
    EXPECT_TRUE(ProjectileStepWorld::live(w.slots()).empty()) << "all died at their first step";
    EXPECT_EQ(w.edit_count(), kEditsMaxRecords);
    EXPECT_EQ(w.events()->count, kProjectileEventsMax) << "pairs up to the last free record";
}

}  // namespace
}  // namespace kr::test
