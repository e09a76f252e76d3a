// The fish's step: the swim lane out of liquid and in it, the target kept or
// searched anew, predators and fright, failed searches, the stuck test,
// schooling, the uploads and the log line.
#include "behaviours/fish_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "entities/field_readers.h"
#include "fish_pond.h"

namespace kr {
namespace {

using Fields = std::map<std::string, std::string>;

// Adds fish to the water window. A test sets a fish up through the text fields of its component,
// runs step, then reads the lane and position from the record and the target, counters and fright
// from the fields.
struct Pond : test::FishPond {
    // A fish of herd 1 whose stuck test and flock wish lie far ahead unless the fields say otherwise.
    int fish(float x, float y, Fields fields = {}) {
        EntityState e = test::record_of_kind(EntityKind::walker, x, y);
        // The record stores the herd plus one, so 2 stands for herd 1; the predator cases compare
        // their own ex8.y with this number.
        e.ex8.y = 2;
        const int id = f.add_entity(e);
        // Inserting into a map leaves keys that are already there, so a value from the caller wins
        // over these defaults.
        fields.insert({{"mNextFrameCheckAreWeStuck", "100000"},
                       {"mNextFrameCheckFlockWants", "100000"},
                       {"mWantsToBeInFlock", "1"}});
        f.world.create_component(id, "AdvancedFishAIComponent", std::move(fields));
        return id;
    }
    // A fish with a swim direction towards (tx, ty).
    int heading(float x, float y, float tx, float ty, Fields fields = {}) {
        // The same rule lets a test pass its own mTargetPos.x, while mTargetVec is still worked
        // out from tx and ty.
        fields.insert({{"mHasTargetDirection", "1"},
                       {"mTargetPos.x", std::to_string(tx)},
                       {"mTargetPos.y", std::to_string(ty)},
                       {"mTargetVec.x", std::to_string(tx - x)},
                       {"mTargetVec.y", std::to_string(ty - y)}});
        return fish(x, y, std::move(fields));
    }
    // Looks the slot up on each call. The entity must hold one, since a gpu_slot of -1 would index
    // outside the table.
    EntityState& rec(int entity) { return f.host[size_t(f.world.find_entity(entity)->gpu_slot)]; }
    FieldMap& fields(int entity) {
        return f.world.find_component(f.world.get_components(entity, "AdvancedFishAIComponent", "", true).front())
            ->fields;
    }
    std::string field(int entity, const std::string& name) { return fields(entity)[name]; }
    double number(int entity, const std::string& name) { return std::atof(field(entity, name).c_str()); }
    double target_distance(int entity) {
        const EntityState& e = rec(entity);
        return std::hypot(number(entity, "mTargetPos.x") - e.a.x, number(entity, "mTargetPos.y") - e.a.y);
    }
};

// Compares the whole steering lane: a point in x and y, the mode in z (2 holds still, 1 swims) and
// the fish flag in w. Mode and flag must match exactly, the point to float precision.
void expect_lane(const EntityState& e, float x, float y, float mode, const char* what) {
    EXPECT_FLOAT_EQ(e.ex15.x, x) << what;
    EXPECT_FLOAT_EQ(e.ex15.y, y) << what;
    EXPECT_EQ(e.ex15.z, mode) << what;
    EXPECT_EQ(e.ex15.w, float(steer_flag::fish)) << what;
}

TEST(FishPass, OutOfLiquidItHoldsStillAtItsPositionAndKeepsItsTarget) {
    Pond p;
    const int fish = p.heading(100, 100, 130, 100);
    // A copy of the generator's state. If it still equals p.rng after the step, no random number
    // was drawn and so no search was made.
    const std::mt19937 untouched = p.rng;
    p.step();
    expect_lane(p.rec(fish), 100, 100, 2, "out of liquid");
    EXPECT_EQ(p.field(fish, "mTargetPos.x"), "130.000000");
    EXPECT_EQ(p.field(fish, "mHasTargetDirection"), "1");
    EXPECT_EQ(p.rng, untouched);
}

TEST(FishPass, ATargetWithinTwoAndAHalfCellsIsSearchedAnewEachTick) {
    struct Case {
        float dx;
        bool searched;
    };
    for (const Case k : {Case{2.0f, true}, Case{2.82f, true}, Case{2.83f, false}, Case{30.0f, false}}) {
        Pond p;
        p.water(0, 0, 400, 300);
        const int fish = p.heading(200.5f, 150.5f, 200.5f + k.dx, 150.5f);
        for (int i = 0; i < 2; ++i) {
            const std::mt19937 before = p.rng;
            // A search leaves a target at least 16 cells away, so the near one is written back
            // before each tick; otherwise the second tick would have no reason to search.
            p.fields(fish)["mTargetPos.x"] = std::to_string(200.5f + k.dx);
            p.fields(fish)["mTargetPos.y"] = "150.5";
            p.step();
            EXPECT_EQ(p.rng != before, k.searched) << k.dx << " tick " << i;
            EXPECT_EQ(p.field(fish, "mHasTargetDirection"), "1") << k.dx;
            if (k.searched) {
                // New targets lie 16 to 64 cells from the fish. The small margin allows for the
                // target being stored as text with six decimals.
                EXPECT_GE(p.target_distance(fish), 16 - 1e-3) << k.dx;
                EXPECT_LE(p.target_distance(fish), 64 + 1e-3) << k.dx;
            } else {
                EXPECT_NEAR(p.number(fish, "mTargetPos.x"), 200.5 + k.dx, 1e-3);
            }
        }
    }
}

// Fright needs a different herd number, a live walker, flyer or present player, and a distance
// under the limit: 49 cells scares, 50 does not. The fish itself has 2 in ex8.y, so 2 is its own
// herd.
TEST(FishPass, OnlyACreatureOfAnotherHerdOrThePresentPlayerScaresIt) {
    struct Case {
        const char* name;
        EntityKind kind;
        int herd;  // ex8.y
        float dx;
        bool scares;
        bool freed = false;
    };
    const Case cases[] = {
        {"its own herd", EntityKind::walker, 2, 10, false},
        {"another herd", EntityKind::walker, 3, 10, true},
        {"a flyer of another herd", EntityKind::flyer, 3, 49, true},
        {"50 cells away", EntityKind::walker, 3, 50, false},
        {"a body", EntityKind::body, 3, 10, false},
        {"a freed slot", EntityKind::walker, 3, 10, false, true},
        {"the player while present", EntityKind::player, 1, 10, true},
        {"the player's record without a player", EntityKind::player, 1, 10, false},
    };
    for (const Case& k : cases) {
        Pond p;
        p.water(0, 0, 400, 300);
        const int fish = p.heading(200, 150, 230, 150);
        if (k.kind == EntityKind::player) {
            // Slot 0 already has the player's record far off at (900, 500), so it is moved beside
            // the fish instead of adding a second one.
            p.f.host[0].a = {200 + k.dx, 150, 0, 0};
            p.f.host[0].ex8.y = k.herd;
            if (k.scares) {
                // Only here do the last two cases differ: the same record at the same place scares
                // once a player entity is set and tied to slot 0, and is ignored without one.
                const int player = p.f.world.create_entity("player");
                p.f.world.set_player(player);
                p.f.slot_entities[0] = player;
            }
        } else {
            EntityState e = test::record_of_kind(k.kind, 200 + k.dx, 150);
            e.ex8.y = k.herd;
            if (k.freed) e.st.w = ent_flag::freed;
            p.f.add(e);
        }
        p.step();
        EXPECT_EQ(p.field(fish, "mScared"), k.scares ? "14" : "0") << k.name;
        // A scared fish searches away from the predator; a calm one keeps its clear target.
        if (k.scares)
            EXPECT_LT(p.number(fish, "mTargetPos.x"), 200) << k.name;
        else
            EXPECT_EQ(p.field(fish, "mTargetPos.x"), "230.000000") << k.name;
    }
}

// With 9 failures before, the tenth keeps the direction; with 10 before, the eleventh drops it.
// The target's position stays written in both cases, so the flag alone tells whether it counts.
TEST(FishPass, AnOldDirectionOutlivesTenFailedSearchesButNotEleven) {
    for (const int before : {0, 9, 10}) {
        Pond p;
        // The pocket is 3 by 3 cells. The old target one cell away is near enough to start a
        // search, and a new one would have to lie at least 16 cells off, outside the water, so the
        // search fails.
        p.water(199, 149, 201, 151);  // a pocket too small for any target
        const int fish = p.heading(200.5f, 150.5f, 201.5f, 150.5f, {{"mNumFailedTargetSearches", std::to_string(before)}});
        p.step();
        EXPECT_EQ(p.field(fish, "mNumFailedTargetSearches"), std::to_string(before + 1));
        EXPECT_EQ(p.field(fish, "mHasTargetDirection"), before + 1 <= 10 ? "1" : "0") << before;
        EXPECT_EQ(p.field(fish, "mTargetPos.x"), "201.500000") << before;
    }
}

// A target that is not a number or is absurdly far must be replaced by a finite one within 64
// cells. The third case has a usable target one cell away, which forces a search while the
// smallest range is itself not a number.
TEST(FishPass, ATargetOrRangeThatIsNoNumberIsOutOfReach) {
    for (const Fields& bad : {Fields{{"mTargetPos.x", "nan"}}, Fields{{"mTargetPos.x", "1e30"}},
                             Fields{{"move_check_range_min", "nan"}, {"mTargetPos.x", "201"}}}) {
        Pond p;
        p.water(0, 0, 400, 300);
        const int fish = p.heading(200, 150, 230, 150, bad);
        p.step();
        const double d = p.target_distance(fish);
        EXPECT_TRUE(std::isfinite(d)) << bad.begin()->first;
        EXPECT_LE(d, 64) << bad.begin()->first;
    }
}

// The last test's area is a single point, 1.9 or 2.0 cells left of the fish. A shift of 1.9 counts
// as stuck and forces a new target; exactly 2.0 does not.
TEST(FishPass, AFishThatMovedLessThanTwoCellsSinceTheLastTestIsStuck) {
    for (const float moved : {1.9f, 2.0f}) {
        Pond p;
        p.water(0, 0, 400, 300);
        // The tick equals mNextFrameCheckAreWeStuck, so the test is due in this very step; the
        // next one is then set 60 ticks on, at 120.
        p.tick = 60;
        const std::string from = std::to_string(200 - moved);
        const int fish = p.heading(200, 150, 230, 150,
                                   {{"mNextFrameCheckAreWeStuck", "60"},
                                    {"mLastFramesMovementAreaMin.x", from},
                                    {"mLastFramesMovementAreaMax.x", from},
                                    {"mLastFramesMovementAreaMin.y", "150"},
                                    {"mLastFramesMovementAreaMax.y", "150"}});
        p.step();
        const bool stuck = moved < 2;
        EXPECT_EQ(p.field(fish, "mTargetPos.x") != "230.000000", stuck) << moved;
        EXPECT_EQ(p.field(fish, "mNextFrameCheckAreWeStuck"), "120");
        // After a test the area shrinks to the present position, so the next one measures movement
        // from here.
        EXPECT_EQ(p.field(fish, "mLastFramesMovementAreaMin.x"), "200.000000");
        EXPECT_EQ(p.field(fish, "mLastFramesMovementAreaMax.x"), "200.000000");
    }
}

// A fish alone steers at a point 20 cells ahead on its heading: from (200, 150) towards (230, 150)
// that is (220, 150). A mate bends the lane only if the fish wishes to flock.
TEST(FishPass, AloneItSwimsStraightAndInASchoolItTurnsWithTheOthers) {
    struct Case {
        const char* name;
        bool mate;
        const char* wish;
        bool straight;
    };
    for (const Case k : {Case{"alone", false, "1", true}, Case{"with a mate", true, "1", false},
                         Case{"with a mate, no wish to flock", true, "0", true}}) {
        Pond p;
        p.water(0, 0, 400, 300);
        const int fish = p.heading(200, 150, 230, 150, {{"mWantsToBeInFlock", k.wish}});
        if (k.mate) {
            const int mate = p.heading(210, 170, 260, 170);
            // The mate lies 20 cells further along y and is given a velocity straight along +y, so
            // both its place and its heading pull the lane's y above 150.
            p.rec(mate).a.z = 0;
            p.rec(mate).a.w = 0.5f;
        }
        p.step();
        const EntityState& e = p.rec(fish);
        if (k.straight)
            expect_lane(e, 220, 150, 1, k.name);
        else {
            EXPECT_EQ(e.ex15.z, 1) << k.name;
            EXPECT_GT(e.ex15.y, 150) << k.name << ": turned towards the mate and its heading";
        }
    }
}

TEST(FishPass, MeleeIsOffAndTheLaneGoesUpOnlyWhenItChanges) {
    Pond p;
    const int fish = p.heading(100, 100, 130, 100);
    const int slot = p.f.world.find_entity(fish)->gpu_slot;
    // The record must start with a non-zero value here, or the zero after the step would prove
    // nothing.
    ASSERT_NE(p.rec(fish).ex.z, 0);
    p.step();
    EXPECT_EQ(p.rec(fish).ex.z, 0);
    // The first step uploads two ranges: the 16 bytes of the lane and the 4 bytes of ex.z, which
    // sits 8 bytes into ex.
    EXPECT_EQ(p.f.ent_writes(), (std::vector<std::pair<uint64_t, size_t>>{{test::ent_byte(slot, ent_offset::ex15), 16},
                                                                          {test::ent_byte(slot, ent_offset::ex + 8), 4}}));
    // With the queue emptied, the second step computes the same lane for the resting fish and
    // finds ex.z at 0 already, so it must queue nothing.
    p.f.pending.clear();
    p.step();
    EXPECT_TRUE(p.f.ent_writes().empty());
}

// Two steps run, at ticks 30 and 31, and only the first prints. The player's record on slot 0 gets
// no line, and dir is the 30-cell target vector scaled to length one.
TEST(FishPass, KrFishlogPrintsEachFishEveryThirtiethTick) {
    Pond p;
    p.log = true;
    p.tick = 30;
    p.heading(100, 100, 130, 100);
    testing::internal::CaptureStdout();
    p.step();
    p.step();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "frame 30: fish slot 1 kind 1 at (100.0, 100.0) v (0.00, 0.00) liquid 0 target 1 (130, 100) scared 0 "
              "dir (1.00, 0.00) flags 0\n");
}

}  // namespace
}  // namespace kr
