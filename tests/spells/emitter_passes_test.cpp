// The tick's emitter passes over an entity world of the test, with the
// emission recorded instead of run: who emits at whose position, the player's
// movement switches on their edges, and the reach around the window centre.
#include "spells/emitter_passes.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "spells/projectile_twin.h"

namespace kr {
namespace {

using Call = std::tuple<int, int, bool>;  // owner, emitter, twin

// Each run() is one tick over the same world and the same state, so a test steps through time by
// changing inputs between runs. Emissions are recorded as calls, while the movement switches act
// on real components and are read back with enabled().
class EmitterPasses : public ::testing::Test {
protected:
    // Returns the entity id, because the recorded calls name owner and emitter by entity.
    int add_emitter_entity(double x, double y, const std::string& image = "") {
        const int id = world.create_entity("");
        world.set_transform(id, x, y, 0, 1, 1);
        world.add_component(id, "ParticleEmitterComponent", {{"image_animation_file", image}});
        return id;
    }
    // Returns the component id, which the switch tests need for enabled() and
    // set_component_enabled().
    int add_tagged(int entity, const std::string& type, const std::string& tag) {
        const int c = world.add_component(entity, type, {});
        world.add_component_tag(c, tag);
        return c;
    }
    bool enabled(int component) { return world.is_component_enabled(component); }

    std::vector<Call> run() {
        // Calls of an earlier tick are dropped, so every comparison covers a single run.
        calls.clear();
        EmitterPassWorld w{world, twins};
        // A null record stands for a tick without player data; just the fast movement test turns
        // it on.
        w.player_record = player_record_on ? &player_record : nullptr;
        w.flight = flight;
        w.centre_x = 512;
        w.centre_y = 288;
        w.emit = [this](int owner, int emitter, bool twin) { calls.emplace_back(owner, emitter, twin); };
        run_emitter_passes(state, w);
        return calls;
    }

    EntityRuntime world{nullptr, nullptr};
    TwinList twins;
    // Carries what one tick must remember for the next, such as the intensity and the airborne
    // ticks. Resetting it between runs would lose the edges.
    MovementEmitterState state;
    EntityState player_record;
    bool player_record_on = false;
    float flight = 1;
    std::vector<Call> calls;
};

// The child carries two effects but must emit once, with the holder as owner. The holder has an
// emitter of its own, which stays silent, and the unrelated entity shows that the ordinary walk
// still runs after the effect pass.
TEST_F(EmitterPasses, EffectHoldersRunTheirChildrenOnceAndOnlyThere) {
    const int holder = add_emitter_entity(512, 288);
    const int effect = add_emitter_entity(512, 288);
    world.add_component(effect, "GameEffectComponent", {{"effect", "WEAKNESS"}});
    world.add_component(effect, "GameEffectComponent", {{"effect", "FARTS"}});
    world.add_child(holder, effect);
    const int burning = add_emitter_entity(512, 288);
    world.add_component(burning, "GameEffectComponent", {{"effect", "ON_FIRE"}});
    world.add_child(holder, burning);
    const int other = add_emitter_entity(600, 300);

    // The holder and its children are left out of the walk of the other emitters; the burning child emits nowhere.
    EXPECT_EQ(run(), (std::vector<Call>{{holder, effect, false}, {other, other, false}}));
}

// The reach is 1024 to either side and 576 up or down from the centre at 512, 288, with the limit
// itself included: 1024 right emits, 1025 does not. A twin's entity emits just when its emitter
// has an image file, and the call is then marked as a twin's.
TEST_F(EmitterPasses, OtherEmittersByReachParentAndTwin) {
    struct Case {
        const char* name;
        double x, y;
        const char* image;
        bool twin;
        bool emits;
    };
    const std::vector<Case> cases = {
        {"at the centre", 512, 288, "", false, true},
        {"1024 right", 512 + 1024, 288, "", false, true},
        {"1025 right", 512 + 1025, 288, "", false, false},
        {"1025 left", 512 - 1025, 288, "", false, false},
        {"576 down", 512, 288 + 576, "", false, true},
        {"577 up", 512, 288 - 577, "", false, false},
        {"twin without image emitter", 512, 288, "", true, false},
        {"twin with image emitter", 512, 288, "data/particles/kr_ring.png", true, true},
    };
    for (const Case& c : cases) {
        // A fresh list per case keeps the twin of one case from marking the entity of the next.
        twins = TwinList{};
        const int id = add_emitter_entity(c.x, c.y, c.image);
        if (c.twin) twins.append(ProjectileTwin{.slot = 3, .serial = 1, .entity = id});
        const std::vector<Call> expected = c.emits ? std::vector<Call>{{id, id, c.twin}} : std::vector<Call>{};
        EXPECT_EQ(run(), expected) << c.name;
        // Without this the entity would still emit in the following cases and add calls they do
        // not expect.
        world.kill_entity(id);
    }
}

// The parent has no emitter itself and is still named as the owner. The orphaned child stays in
// the world for the last check, so the empty result there covers both it and the dead emitter.
TEST_F(EmitterPasses, ChildEmittersRunAtALiveParentOnly) {
    const int parent = world.create_entity("");
    world.set_transform(parent, 512, 288, 0, 1, 1);
    const int child = add_emitter_entity(512, 288);
    world.add_child(parent, child);
    EXPECT_EQ(run(), (std::vector<Call>{{parent, child, false}}));
    world.find_entity(child)->parent = 999999;  // a parent that no longer lives
    EXPECT_TRUE(run().empty());
    const int dead = add_emitter_entity(512, 288);
    world.find_entity(dead)->alive = false;
    EXPECT_TRUE(run().empty());
}

// The jetpack counts as on while the flight budget is lower than in the tick before, so an equal
// or rising value means off. Components are written just when that state changes, apart from the
// first tick. The test sets a component by hand against the current state, and if the value
// survives a run, nothing was written.
TEST_F(EmitterPasses, JetpackSwitchesOnTheEdgesOfAFallingFlightBudget) {
    const int player = world.create_entity("player");
    world.set_player(player);
    const int jet = add_tagged(player, "ParticleEmitterComponent", "jetpack");
    const int jet_sound = add_tagged(player, "AudioLoopComponent", "jetpack");
    // The sound starts disabled, so the later check proves that the tag lookup also finds disabled
    // components.
    world.set_component_enabled(jet_sound, false);

    flight = 1;
    EXPECT_EQ(run(), (std::vector<Call>{{player, player, false}}));
    EXPECT_FALSE(enabled(jet)) << "the first tick sets the switch either way";
    flight = 0.9f;
    run();
    EXPECT_TRUE(enabled(jet));
    EXPECT_TRUE(enabled(jet_sound)) << "disabled components are switched too";
    world.set_component_enabled(jet, false);
    flight = 0.8f;
    run();
    EXPECT_FALSE(enabled(jet)) << "no edge, no change";
    // This run has to come before the component is enabled by hand: it takes the edge from on to
    // off, and the next run then has none.
    run();  // flight stays at 0.8: off
    world.set_component_enabled(jet, true);
    run();
    EXPECT_TRUE(enabled(jet)) << "still off: no edge";
    flight = 0.9f;  // rising: off
    run();
    EXPECT_TRUE(enabled(jet));
}

TEST_F(EmitterPasses, FastMovementFadesInWithSpeedWhileAirborne) {
    const int player = world.create_entity("player");
    world.set_player(player);
    world.add_component(player, "CharacterPlatformingComponent", {{"velocity_max_x", "120"}});
    const int fast = add_tagged(player, "ParticleEmitterComponent", "fast_movement_particles");
    player_record_on = true;
    player_record.hp.z = 2;  // base speed 120, threshold 60
    player_record.st.w = 0;  // airborne

    player_record.a.z = 1;  // vx about 90: past the threshold at once
    run();
    EXPECT_NEAR(state.intensity, 0.333, 1e-9) << "a third at a time";
    EXPECT_TRUE(enabled(fast));
    run();
    // This is about 0.497, so the second tick adds roughly 0.164 and not another full third.
    EXPECT_NEAR(state.intensity, 0.333 * (90 - 0.5) / 60, 1e-3);

    // Touching the ground fades the effect out; after two ticks the intensity must be exactly 0,
    // not merely small, and the particles are off.
    player_record.st.w = ent_flag::grounded;
    run();
    run();
    EXPECT_EQ(state.intensity, 0);
    EXPECT_FALSE(enabled(fast));

    // Falling fast without running shows the particles only after a second in the air.
    player_record.st.w = 0;
    // With no horizontal speed, just the fall can bring the particles back.
    player_record.a.z = 0;
    player_record.a.w = 2;  // vy 120
    // Sixty ticks are not enough; the 61st switches the particles on.
    for (int t = 1; t <= 60; ++t) run();
    EXPECT_FALSE(enabled(fast));
    run();
    EXPECT_TRUE(enabled(fast));
    // The two airborne ticks at the start of the test are not counted in, so the ground ticks
    // between must have reset the counter.
    EXPECT_EQ(state.airborne_ticks, 61);
}

}  // namespace
}  // namespace kr
