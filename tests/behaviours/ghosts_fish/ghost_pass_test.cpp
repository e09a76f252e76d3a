// The ghosts' step: the home and the kill after ten homeless ticks, the leash,
// the hunt by tag and herd, the wander point and the velocity's approach.
#include "behaviours/ghost_step.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "gpu_slots_fixture.h"
#include "lua/genome_relations.h"

namespace kr {
namespace {

using Fields = std::map<std::string, std::string>;

// Herd 0 the ghosts, herd 1 their friends, herd 2 their foes.
void load_herds() { genome_relations().read_csv("herd,ghost,friend,foe\nghost,100,100,0\nfriend,0,100,0\nfoe,0,0,100\n"); }

// Holds what one step of the ghosts needs: the slot table, the read-back view, the generator and
// the list of kills. A test places ghosts, homes and bearers, calls step once per tick, then
// checks the component's fields, the record and the queued uploads.
struct Ghosts {
    test::SlotsFixture f;
    ReadBacks reads;
    std::mt19937 rng{99};
    std::vector<int> kills;
    int tick = 0;

    Ghosts() {
        // The herd relations are reached through a global accessor, so the fixture loads its own
        // table before any ghost is placed.
        load_herds();
        f.add(test::record_of_kind(EntityKind::player, 5000, 5000));  // slot 0, no player entity
    }

    // A ghost of herd 0 on a special flyer record at (x, y).
    int ghost(float x, float y, Fields fields = {}) {
        EntityState e = test::record_of_kind(EntityKind::flyer, x, y);
        e.st.w = ent_flag::special;
        // Herd 0 stored as herd plus one, the same form that bearer and player use.
        e.ex8.y = 1;
        const int id = f.add_entity(e);
        f.world.create_component(id, "GhostComponent", std::move(fields));
        return id;
    }
    // A bearer of the tag on a walker record of the herd (ex8.y = herd + 1).
    int bearer(float x, float y, int herd, const std::string& tag = "player_unit") {
        EntityState e = test::record_of_kind(EntityKind::walker, x, y);
        e.ex8.y = herd + 1;
        const int id = f.add_entity(e);
        f.world.add_tag(id, tag);
        return id;
    }
    // The player on slot 0, of the herd.
    int player(float x, float y, int herd) {
        const int id = f.world.create_entity("player");
        f.world.set_player(id);
        // The record on slot 0 exists already, so no new one is added; instead entity and slot are
        // tied both ways, by gpu_slot here and by slot_entities below.
        f.world.find_entity(id)->gpu_slot = 0;
        f.slot_entities[0] = id;
        f.host[0].a.x = x;
        f.host[0].a.y = y;
        f.host[0].ex8.y = herd + 1;
        f.world.add_tag(id, "player_unit");
        return id;
    }
    // An entity without a slot at the world position: a home.
    int home(double x, double y) {
        const int id = f.world.create_entity("home");
        f.world.find_entity(id)->x = x;
        f.world.find_entity(id)->y = y;
        return id;
    }
    void step() {
        // The read-back points straight at the host table, so a ghost sees positions as the last
        // step left them. Pointer and slot count are taken anew each step because tests add
        // entities between steps.
        reads.entities = reinterpret_cast<const uint8_t*>(f.host.data());
        reads.entity_slots = f.live;
        f.frame = tick;
        // Kills are only collected in the list during the pass; the test carries them out
        // afterwards, as the homeless case does.
        GhostContext c{.slots = f.slots, .reads = reads, .rng = rng, .deferred_kills = kills, .tick = tick};
        run_ghosts(c);
        ++tick;
    }
    EntityState& rec(int entity) { return f.host[size_t(f.world.find_entity(entity)->gpu_slot)]; }
    std::string field(int entity, const std::string& name) {
        const int c = f.world.get_components(entity, "GhostComponent", "", true).front();
        return f.world.component_text_or(c, name, "");
    }
    double number(int entity, const std::string& name) { return std::atof(field(entity, name).c_str()); }
};

// The count stays 0 while the home lives, runs from 1 to 10 over ten ticks in which the ghost
// still moves, and brings the kill when it reaches 11. With die_if_no_home at 0 the count still
// reaches 11 but nothing is listed.
TEST(GhostPass, AHomelessGhostDiesAtTheEleventhTicksKillStepUnlessItNeedNot) {
    for (const bool dies : {true, false}) {
        Ghosts w;
        const int home = w.home(100, 100);
        // The target at x 200 gives the ghost something to move towards, and the late check frame
        // keeps a new hunt from replacing it during the run.
        const int ghost = w.ghost(100, 100, {{"mEntityHome", std::to_string(home)},
                                             {"die_if_no_home", dies ? "1" : "0"},
                                             {"mTargetPos.x", "200"},
                                             {"mNextTargetCheckFrame", "100000"}});
        w.step();
        EXPECT_EQ(w.field(ghost, "mFramesWithoutHome"), "0");
        w.f.world.kill_entity(home);
        for (int i = 1; i <= 10; ++i) {
            const float x = w.rec(ghost).a.x;
            w.step();
            EXPECT_GT(w.rec(ghost).a.x, x) << "homeless tick " << i << " still moves";
            EXPECT_TRUE(w.kills.empty()) << "homeless tick " << i;
        }
        w.step();
        EXPECT_EQ(w.field(ghost, "mFramesWithoutHome"), "11");
        if (dies) {
            ASSERT_EQ(w.kills, std::vector<int>{ghost});
            // Until this loop the ghost is merely listed for death.
            for (int id : w.kills) w.f.world.kill_entity(id);
            EXPECT_FALSE(w.f.world.is_alive(ghost));
        } else {
            EXPECT_TRUE(w.kills.empty());
            // Without a home nothing holds its target: 700 cells from the old home.
            w.f.world.find_component(w.f.world.get_components(ghost, "GhostComponent", "", true).front())
                ->fields["mTargetPos.x"] = "800";
            w.step();
            EXPECT_DOUBLE_EQ(w.number(ghost, "mTargetPos.x"), 800);
        }
    }
}

// The home is at (0, 0) and the target 600 cells off along x, so it is drawn in along the same
// line to 300 cells, at (300, 0). The late check frame makes sure the leash, not a new hunt,
// changed it.
TEST(GhostPass, TheLeashPullsATargetOntoTheCircleRoundTheHome) {
    Ghosts w;
    const int home = w.home(0, 0);
    const int ghost = w.ghost(10, 0, {{"mEntityHome", std::to_string(home)},
                                      {"mTargetPos.x", "600"},
                                      {"mTargetPos.y", "0"},
                                      {"mNextTargetCheckFrame", "100000"}});
    w.step();
    EXPECT_EQ(w.field(ghost, "mTargetPos.x"), "300.000000");
    EXPECT_EQ(w.field(ghost, "mTargetPos.y"), "0.000000");
}

// A bearer is hunted when it has the right tag, its herd is disliked in the table (the ghost row
// gives 100 for herd 1 and 0 for herd 2) and it is within reach: 512 cells along x is in, 513 is
// out. Otherwise the ghost draws a wander point.
TEST(GhostPass, HuntsTheNearestHostileBearerOfItsTagAndWandersFromALikedOne) {
    struct Case {
        const char* name;
        int herd;
        float dx;
        const char* tag;
        bool hunted;
        bool player = false;  // the bearer is the player on slot 0
    };
    const Case cases[] = {
        {"a foe within the box", 2, 512, "player_unit", true},
        {"a liked herd", 1, 100, "player_unit", false},
        {"a foe 513 cells away", 2, 513, "player_unit", false},
        {"another tag", 2, 100, "prey", false},
        {"the ghost's own target tag", 2, 100, "wisp_prey", true},
        {"the player of a foe herd", 2, 100, "player_unit", true, true},
        {"the player of a liked herd", 1, 100, "player_unit", false, true},
    };
    for (const Case& k : cases) {
        Ghosts w;
        Fields fields;
        // Without target_tag the ghost hunts player_unit, which the other cases rely on.
        if (std::string(k.tag) == "wisp_prey") fields["target_tag"] = "wisp_prey";
        const int ghost = w.ghost(1000, 1000, fields);
        const int prey = k.player ? w.player(1000 + k.dx, 1000, k.herd) : w.bearer(1000 + k.dx, 1000, k.herd, k.tag);
        // A copy to compare later: a changed state means a wander point was drawn.
        std::mt19937 untouched = w.rng;
        w.step();
        if (k.hunted) {
            EXPECT_EQ(w.number(ghost, "mTargetEntityId"), prey) << k.name;
            EXPECT_DOUBLE_EQ(w.number(ghost, "mTargetPos.x"), 1000 + k.dx) << k.name;
            EXPECT_EQ(w.rng, untouched) << k.name << ": a hunt draws nothing";
        } else {
            EXPECT_EQ(w.number(ghost, "mTargetEntityId"), 0) << k.name;
            EXPECT_NE(w.rng, untouched) << k.name << ": a wander point is drawn";
            // Each axis is bounded on its own, so the wander point lies in a square of 512 cells
            // to each side of the ghost.
            EXPECT_LE(std::abs(w.number(ghost, "mTargetPos.x") - 1000), 512) << k.name;
            EXPECT_LE(std::abs(w.number(ghost, "mTargetPos.y") - 1000), 512) << k.name;
        }
    }
}

// The hunt at tick 0 sets the next check to 5, so the wander point holds through ticks 1 to 4 and
// the new prey is taken at tick 5. Its death is noticed on tick 6, without waiting for another
// check.
TEST(GhostPass, AWanderTargetStaysUntilTheNextHuntAndAHuntedOneUntilItDies) {
    Ghosts w;
    const int ghost = w.ghost(0, 0, {{"new_hunt_target_check_every", "5"}});
    w.step();
    const std::string wander = w.field(ghost, "mTargetPos.x");
    EXPECT_EQ(w.field(ghost, "mNextTargetCheckFrame"), "5");
    for (int i = 0; i < 4; ++i) w.step();
    EXPECT_EQ(w.field(ghost, "mTargetPos.x"), wander);
    const int prey = w.bearer(20, 0, 2);
    w.step();  // tick 5: the next hunt
    EXPECT_EQ(w.number(ghost, "mTargetEntityId"), prey);
    w.f.world.kill_entity(prey);
    w.step();
    EXPECT_EQ(w.number(ghost, "mTargetEntityId"), 0);
}

// The velocity closes a fifth of its gap to the full speed of 5 each tick: from rest, 0 + (5 - 0)
// x 0.2 = 1. It is kept per second in the component and per tick in the record, hence the
// sixtieths.
TEST(GhostPass, FromRestItMovesAFifthOfItsSpeedOnTheFirstTick) {
    Ghosts w;
    const int ghost = w.ghost(50, 80, {{"mTargetPos.x", "150"}, {"mTargetPos.y", "80"}, {"mNextTargetCheckFrame", "9"}});
    // Drops the uploads queued while the ghost was placed, so the list below holds the step's own.
    w.f.pending.clear();
    w.step();
    const EntityState& e = w.rec(ghost);
    EXPECT_FLOAT_EQ(e.a.x, 50 + 1.0f / 60);
    EXPECT_FLOAT_EQ(e.a.y, 80);
    EXPECT_FLOAT_EQ(e.a.z, 1.0f / 60);
    EXPECT_FLOAT_EQ(e.a.w, 0);
    EXPECT_EQ(w.field(ghost, "velocity.x"), "1.000000");
    const int slot = w.f.world.find_entity(ghost)->gpu_slot;
    // Position and velocity share the first 16 bytes of the record and go up as one write.
    EXPECT_EQ(w.f.ent_writes(), (std::vector<std::pair<uint64_t, size_t>>{{test::ent_byte(slot, 0), 16}}));
    w.step();
    EXPECT_EQ(w.field(ghost, "velocity.x"), "1.800000");  // 1 + (5 - 1) x 0.2
}

// Both bearers stand 10 cells away, one on each side. A later one must be strictly nearer to
// replace the choice, so the result does not flip between equals.
TEST(GhostPass, OfTwoTargetsAtEqualDistanceTheFirstListedKeepsTheChoice) {
    Ghosts w;
    const int ghost = w.ghost(300, 300);
    const int first = w.bearer(290, 300, 2);
    w.bearer(310, 300, 2);
    w.step();
    EXPECT_EQ(w.number(ghost, "mTargetEntityId"), first);
}

}  // namespace
}  // namespace kr
