// The creature AI's step on a small world of our own: the first-tick set-up,
// the reaction to damage, the steering lane's uploads and the states of dead
// entities.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "creature_ai_fixture.h"

namespace kr {
namespace {

using test::AiFixture;

TEST(CreatureAiStep, TheFirstTickSetsUpOnlyInsideTheWindow) {
    // The job text chooses the home state. An empty one gives idle, and a name that is not known,
    // such as "x", falls back to hunting.
    const std::vector<std::pair<std::string, int>> jobs = {
        {"", ai_state::idle}, {"Escaping", 17}, {"JobHelpOtherEntity", 20}, {"x", 18}};
    for (const auto& [job, expected] : jobs) {
        AiFixture a;
        // The window starts at x 0, so a creature at -10 is outside and gets no state until it is
        // moved in.
        const int id = a.creature(-10, 100, {{"preferred_job", job}});
        a.step();
        EXPECT_FALSE(a.creatures.ai_states.contains(id)) << "outside the window";
        a.rec(id).a.x = 100;
        // A tick other than zero shows that the first search is timed from the set-up tick: 40
        // plus 0 to 14.
        a.tick = 40;
        a.step();
        const CreatureAiState& s = a.state(id);
        EXPECT_TRUE(s.initialized);
        EXPECT_EQ(s.home_x, 100.0f);
        EXPECT_EQ(s.home_y, 100.0f);
        EXPECT_GE(s.aggressiveness, 80);
        EXPECT_LE(s.aggressiveness, 100);
        EXPECT_GE(s.next_search, 40);
        EXPECT_LE(s.next_search, 54);
        EXPECT_EQ(s.home_state, expected) << "job '" << job << "'";
        // A hunter that never found prey wanders instead.
        const int now = expected == ai_state::hunting ? ai_state::wander : expected;
        EXPECT_EQ(s.state, now) << "job '" << job << "'";
        // The chosen state is also written to the component, as its number in text.
        EXPECT_EQ(a.field(id, "ai_state"), std::to_string(now));
    }
}

TEST(CreatureAiStep, AHitFromItsOwnHerdWithDontCounterAttackChangesNothing) {
    AiFixture a;
    // A hunter keeps its hunting state without prey, so any change after the hit would come from
    // the hit itself. Both creatures are of the fixture's herd 1.
    const int id = a.hunter(100, 100, {{"dont_counter_attack_own_herd", "1"}, {"preferred_job", "x"}});
    const int mate = a.creature(110, 100);
    // This step creates the AI state before the hit, so that the next one can notice the lost hit
    // points.
    a.step();
    a.hit(id, a.slot_of(mate));
    a.step();
    const CreatureAiState& s = a.state(id);
    EXPECT_EQ(s.prey_slot, -1);
    EXPECT_EQ(s.last_attacker, -1);
    EXPECT_EQ(s.state, ai_state::hunting);
    EXPECT_EQ(s.state_end, 0);
}

TEST(CreatureAiStep, EscapeOnDamageOnlyForCreaturesThatCannotFly) {
    for (const bool can_fly_default : {false, true}) {
        AiFixture a;
        std::map<std::string, std::string> ai = {{"escape_if_damaged_probability", "100"}};
        // Leaving can_fly out means the creature can fly. It then turns on its attacker even with
        // an escape probability of 100.
        if (!can_fly_default) ai["can_fly"] = "0";
        const int id = a.hunter(100, 100, ai);
        const int foe = a.creature(120, 100);
        // Another herd than the fixture's default, so the attacker is a real foe.
        a.rec(foe).ex8.y = 3;
        // Five rounds, since the reaction involves chance: a probability of 100 has to hold on
        // each hit, and each new hit moves the end of the flight on.
        for (int round = 0; round < 5; ++round) {
            a.step();
            a.hit(id, a.slot_of(foe));
            a.step();
            const CreatureAiState& s = a.state(id);
            if (can_fly_default) {
                EXPECT_EQ(s.threat_slot, -1);
                EXPECT_EQ(s.prey_slot, a.slot_of(foe));
                EXPECT_EQ(s.state, ai_state::hunting);
            } else {
                EXPECT_EQ(s.threat_slot, a.slot_of(foe));
                EXPECT_EQ(s.state, ai_state::fleeing);
                // step() has already advanced the tick, so the hit was handled at tick - 1; the
                // flight lasts 180 ticks from there.
                EXPECT_EQ(s.state_end, a.tick - 1 + 180);
            }
            EXPECT_EQ(s.last_attacker, a.slot_of(foe));
        }
    }
}

TEST(CreatureAiStep, BurningSeeksWaterEvenWhenThePlayerHitIt) {
    AiFixture a;
    a.player();
    const int id = a.hunter(100, 100);
    a.step();
    // Attacker slot 0 is the player, and 30 is the burning value put in ex4.w. Fire goes first, so
    // the player's part in this hit is not recorded.
    a.hit(id, 0, 30);
    a.step();
    const CreatureAiState& s = a.state(id);
    EXPECT_EQ(s.state, ai_state::seeking_water);
    // The first step ran at tick 0 and the hit was handled at tick 1, so the state ends at 61.
    EXPECT_EQ(s.state_end, 1 + 60);
    EXPECT_FALSE(s.attacked_by_player);
    EXPECT_EQ(a.field(id, "mHasBeenAttackedByPlayer"), "");
    EXPECT_EQ(a.field(id, "ai_state"), "11");

    // Without fire the player's hit counts, and the timed state ends at its tick.
    a.hit(id, 0);
    a.step();
    EXPECT_TRUE(s.attacked_by_player);
    EXPECT_EQ(a.field(id, "mHasBeenAttackedByPlayer"), "1");
    EXPECT_EQ(s.prey_slot, 0);
    EXPECT_EQ(s.state, ai_state::hunting);
}

TEST(CreatureAiStep, AHitBringsAReturningCreatureBackToTheHunt) {
    AiFixture a;
    a.player();
    // With an attack probability of 0, the return to the hunt cannot come from the roll to attack
    // back.
    const int id = a.hunter(100, 100, {{"attack_if_damaged_probability", "0"}});
    a.step();
    CreatureAiState& s = a.state(id);
    set_ai_state(s, ai_state::returning_home, 240, a.tick);
    // A path left from the way home. The hit has to clear it, or the creature would still hold the
    // route of the state it left.
    s.path.resize(3);
    a.hit(id, 0);
    a.step();
    EXPECT_EQ(s.state, ai_state::hunting);
    EXPECT_EQ(s.state_end, 0);
    EXPECT_TRUE(s.path.empty());
    // The next search is due at the very tick of the hit, without waiting for the usual interval.
    EXPECT_EQ(s.next_search, a.tick - 1);
    EXPECT_EQ(s.previous_state, ai_state::returning_home);
}

TEST(CreatureAiStep, TimedStatesEndAtTheirTickIntoTheHomeState) {
    AiFixture a;
    const int id = a.hunter(100, 100, {{"preferred_job", "JobHelpOtherEntity"}});
    a.step();
    CreatureAiState& s = a.state(id);
    // Set at tick 1 for 3 ticks, the state ends at tick 4. The three steps below run ticks 1, 2
    // and 3 and leave it alone; the fourth runs tick 4 and ends it.
    set_ai_state(s, ai_state::alert, 3, a.tick);
    const int start = s.state_start;
    set_ai_state(s, ai_state::alert, 3, a.tick);  // the same state keeps its start, moves its end
    EXPECT_EQ(s.state_start, start);
    for (int i = 0; i < 3; ++i) a.step();
    EXPECT_EQ(s.state, ai_state::alert);
    a.step();
    EXPECT_EQ(s.state, ai_state::helping);
    // An end of 0 marks a state without a time limit.
    EXPECT_EQ(s.state_end, 0);
}

TEST(CreatureAiStep, TheSteeringLaneIsUploadedOnlyWhenItChanges) {
    AiFixture a;
    a.player();
    const int id = a.hunter(100, 100);
    a.step();
    const EntityState& e = a.rec(id);
    // With no prey the creature steers to its own position, and the flags in w are 0.
    EXPECT_EQ(e.ex15.x, 100.0f);
    EXPECT_EQ(e.ex15.y, 100.0f);
    EXPECT_EQ(e.ex15.z, 2.0f);
    EXPECT_EQ(e.ex15.w, 0.0f);
    const size_t writes = a.f.ent_writes().size();
    EXPECT_GE(writes, 1u);
    a.step();
    EXPECT_EQ(a.f.ent_writes().size(), writes) << "nothing changed";
    // hit() changes the host record directly and queues no upload, so the one new write counted
    // below is the steering lane's.
    a.hit(id, 0);
    a.step();
    EXPECT_EQ(e.ex15.w, float(steer_flag::prey_or_threat));
    EXPECT_EQ(a.f.ent_writes().size(), writes + 1);
    // The upload covers just the 16 bytes of ex15, not the whole record, so the slot's other
    // fields are not overwritten.
    EXPECT_EQ(a.f.ent_writes().back(), std::make_pair(test::ent_byte(a.slot_of(id), ent_offset::ex15), size_t(16)));
}

TEST(CreatureAiStep, SlotsThatAreNoSteeredCreaturesAreLeftAlone) {
    AiFixture a;
    const int freed = a.creature(100, 100);
    a.rec(freed).st.w |= ent_flag::freed;
    const int special = a.creature(100, 100);
    a.rec(special).st.w |= ent_flag::special;
    const int prop = a.creature(100, 100);
    a.rec(prop).st.x = int32_t(EntityKind::body);
    // Each of the four fails one condition: freed, special, not a creature's kind, and here a
    // walker without an AnimalAIComponent.
    const int plain = a.f.add_entity(test::record_of_kind(EntityKind::walker, 100, 100));
    a.step();
    for (int id : {freed, special, prop, plain}) {
        EXPECT_FALSE(a.creatures.ai_states.contains(id)) << id;
        // A steered creature gets 2 in this field, so 0 shows that the step wrote no steering
        // lane.
        EXPECT_EQ(a.rec(id).ex15.z, 0.0f) << id;
    }
}

TEST(CreatureAiStep, DeadEntitiesLoseTheirStates) {
    AiFixture a;
    const int id = a.creature(100, 100);
    const int other = a.creature(200, 100);
    a.step();
    ASSERT_TRUE(a.creatures.ai_states.contains(id));
    a.f.world.kill_entity(id);
    a.step();
    EXPECT_FALSE(a.creatures.ai_states.contains(id));
    // The other creature's state must survive, so the clean-up goes by entity and does not empty
    // the map.
    EXPECT_TRUE(a.creatures.ai_states.contains(other));
}

TEST(CreatureAiStep, TheGridIsRebuiltEveryFifteenTicksOrWhenTheViewMoves) {
    AiFixture a;
    a.creature(100, 100);
    a.step();
    EXPECT_EQ(a.grid.width, kAiWindowWidth / kPathCellPixels);
    EXPECT_EQ(a.creatures.grid_tick, 0);
    // At tick 14 the grid of tick 0 is 14 ticks old and is kept. That step moves the tick to 15,
    // where the next one rebuilds it.
    a.tick = 14;
    a.step();
    EXPECT_EQ(a.creatures.grid_tick, 0);
    a.step();
    EXPECT_EQ(a.creatures.grid_tick, 15);
}

TEST(CreatureAiStep, NothingRunsBeforeTheCellsWereReadBackAtTheView) {
    AiFixture a;
    const int id = a.creature(100, 100);
    CreatureAiContext c = a.context();
    // The cells now claim an origin of 4 while the view is at 0. The step has to return before the
    // set-up and the grid, since its probes would read a window of another place.
    c.view.cells_x = 4;
    run_creature_ai(c);
    EXPECT_TRUE(a.creatures.ai_states.empty());
    EXPECT_TRUE(a.grid.empty());
    EXPECT_EQ(a.rec(id).ex15.z, 0.0f);
}

TEST(CreatureAiStep, AGroundedIdleCreatureWithAPreyHunts) {
    AiFixture a;
    a.player();
    const int id = a.hunter(100, 100, {{"preferred_job", ""}});
    // Idle animations need a creature standing on the ground.
    a.rec(id).st.w |= ent_flag::grounded;
    a.step();
    EXPECT_EQ(a.state(id).state, ai_state::idle);
    // The animations come by chance, so many ticks are run to see some; the checks fix which names
    // may play, not how often.
    for (int i = 0; i < 1000; ++i) a.step();
    EXPECT_FALSE(a.played.empty()) << "idle animations play now and then";
    for (const std::string& name : a.played) EXPECT_TRUE(name == "wag_tail" || name == "look_around") << name;
    // The player's hit supplies the prey that takes the creature out of its idle home state.
    a.hit(id, 0);
    a.step();
    EXPECT_EQ(a.state(id).state, ai_state::hunting);
}

}  // namespace
}  // namespace kr
