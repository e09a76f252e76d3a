// Move animations chosen from a slot's GPU state, and the default asked for
// once when nothing is chosen.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "behaviours/move_animations.h"
#include "gpu_slots_fixture.h"

namespace kr {
namespace {

// Checks which movement animation a creature's flags, speeds and burning select, and when it is
// requested. One test calls move_animation_name directly for a table of states; the other runs the
// whole pass through tick and records the requests made to play. The state object carries memory
// between frames, needed both for counting falling ticks and for asking for the default only once.
// An empty name stands for the default animation, and play returns false for it.
struct MoveAnimationsTest : testing::Test {
    test::SlotsFixture f;
    MoveAnimationState state;
    CreatureState creatures;
    std::vector<std::string> played;
    PlayEntityAnimation play = [this](int, int, const std::string& name, int, bool looping) {
        EXPECT_TRUE(looping);
        played.push_back(name);
        return !name.empty();
    };
    std::optional<std::string> track;

    void tick(int frame) {
        f.frame = frame;
        MoveAnimationsContext c{.slots = f.slots, .state = state, .creatures = creatures, .play = play, .track = track};
        run_move_animations(c);
    }
};

TEST_F(MoveAnimationsTest, ATableOfMoves) {
    struct Case {
        const char* what;
        EntityKind kind;
        int32_t flags;
        float vx, vy, fire;
        int ticks;  // ticks run before the last one is read
        std::string name;
    };
    const int32_t swim = ent_flag::in_liquid | ent_flag::swims, ground = ent_flag::grounded;
    // Conditions are ranked as well as matched: the burning walker is also moving on the ground,
    // yet gets "burn". Falling needs five ticks in a row before "jump_fall" appears, so four still
    // give an empty name. Plain walking gives an empty name too.
    const Case cases[] = {
        {"swimming", EntityKind::walker, swim, 0.2f, 0, 0, 1, "swim_move"},
        {"floating", EntityKind::walker, swim, 0, 0, 0, 1, "swim_idle"},
        {"burning", EntityKind::walker, ground, 0.5f, 0, 5, 1, "burn"},
        {"flying", EntityKind::flyer, 0, 0.1f, 0, 0, 1, "fly_move"},
        {"hovering", EntityKind::flyer, 0, 0, 0, 0, 1, "fly_idle"},
        {"jumping", EntityKind::walker, 0, 0, -1, 0, 1, "jump_up"},
        {"falling 4", EntityKind::walker, 0, 0, 0.5f, 0, 4, ""},
        {"falling 5", EntityKind::walker, 0, 0, 0.5f, 0, 5, "jump_fall"},
        {"walking", EntityKind::walker, ground, 0.5f, 0, 0, 1, ""},
    };
    for (const Case& k : cases) {
        // A new fixture and state for each case keep the falling count of one row from leaking
        // into the next.
        test::SlotsFixture fresh;
        MoveAnimationState fresh_state;
        EntityState e = test::record_of_kind(k.kind, 100, 100);
        e.st.w = k.flags;
        e.a.z = k.vx;
        e.a.w = k.vy;
        e.ex4.w = k.fire;
        // This copy only fills slot 0, so that the record under test lands in slot 1.
        fresh.add(e);  // slot 0, not animated
        const int slot = fresh.add(e);
        fresh.slot_entities[size_t(slot)] = 5;
        std::string name;
        // Frames advance by one with the same state, and only the name from the last tick is kept
        // for the check.
        for (int i = 0; i < k.ticks; ++i) {
            fresh.frame = 10 + i;
            MoveAnimationsContext c{
                .slots = fresh.slots, .state = fresh_state, .creatures = creatures, .play = play, .track = track};
            name = move_animation_name(c, slot);
        }
        EXPECT_EQ(name, k.name) << k.what;
    }
}

TEST_F(MoveAnimationsTest, AnIdleWalkerGetsTheAiNameOrTheDefaultOnce) {
    EntityState e = test::record_of_kind(EntityKind::walker, 100, 100);
    e.st.w = ent_flag::grounded;
    // Slot 0 is taken up first, since a creature there would not be animated.
    f.add(e);
    const int idle = f.add_entity(e);
    tick(1);
    tick(2);
    EXPECT_EQ(played, std::vector<std::string>{""}) << "the default, once";
    // A name from the AI takes the place of the default, even after the default has been
    // requested.
    creatures.idle_animation[size_t(f.world.find_entity(idle)->gpu_slot)] = "stand";
    tick(3);
    EXPECT_EQ(played.back(), "stand");
    EntityState out = e;
    out.a.x = 1;  // within 3 cells of the view's edge
    const size_t before = played.size();
    f.add_entity(out);
    tick(4);
    // The one extra request is "stand" for the idle walker, repeated on this tick, so a named
    // animation is asked for again where the default is not. The walker at x = 1 adds none.
    EXPECT_EQ(played.size(), before + 1) << "only the idle walker is animated";
}

}  // namespace
}  // namespace kr
