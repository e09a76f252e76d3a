// The per-tick entity audio: what the records of two ticks in a row make
// heard, the animation events' chances and ground, and the listener.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "audio/sounds/entity_audio_pass.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/entity_test_support.h"
#include "gpu/ctrl_record.h"
#include "read_back_fixture.h"
#include "sound_ring.h"

namespace kr {
namespace {

using Lines = std::vector<std::string>;

using test::starting;

// Runs the entity audio pass on hand-written records and reads back the commands it sent. A test
// usually sets up a slot with creature(), runs one pass() so that the pass has a previous tick to
// compare with, changes the record and checks the lines of the next pass().
class EntityAudioPassWorld : public ::testing::Test {
protected:
    static constexpr int kWindowX = 0, kWindowY = 0;
    static constexpr uint32_t kRock = 1, kWater = 2, kSteam = 3;

    void SetUp() override {
        ASSERT_TRUE(ring.start(client));
        // creature() hands out references into records; the reserved room keeps them valid when a
        // later call grows the vector.
        records.reserve(kEntitySlots);
        // Four entries cover the ids 0 to 3; id 0 is what an empty cell holds.
        materials.materials.resize(4);
        materials.materials[kRock].cell_type = kCellSolid;
        // Only rock names an audio material. Water and steam are told apart by their cell type
        // alone.
        materials.materials[kRock].props.emplace("audio_physics_material_solid", "rock");
        materials.materials[kWater].cell_type = kCellLiquid;
        materials.materials[kSteam].cell_type = kCellGas;
        ctrl[kCtrlPlayerFlight] = 1;
        ctrl[kCtrlPlayerAir] = 1;
    }
    void TearDown() override { client.shutdown(); }

    // Built anew from records and cells at each call, so a change made between two passes is seen
    // by the next one.
    ReadBacks reads() const { return test::read_backs_of(records, cells, kWindowX, kWindowY); }
    // A creature entity with an AudioComponent on the given slot, standing on the ground.
    EntityState& creature(uint32_t slot) {
        // Grows only: a smaller slot leaves the later records alone.
        if (records.size() <= slot) records.resize(slot + 1);
        const int id = rt.create_entity("creature");
        rt.create_component(id, "AudioComponent", {{"event_root", "creature"}});
        slot_entities[slot] = id;
        at[id] = {100, 100};
        EntityState& r = records[slot];
        // Wipes what an earlier round of the same test left in the slot, so every round starts
        // from the same record.
        r = EntityState{};
        r.st.x = slot == 0 ? 3 : 1;
        r.st.w = ent_flag::grounded;
        r.a.x = r.a.y = 100;
        if (slot == 0) rt.set_player(id);
        return r;
    }
    // One pass at the next tick; the commands it queued.
    Lines pass() {
        // The tick rises before the pass, so a test that wants the pass at frame n sets tick to n
        // - 1.
        rt.set_frame(++tick);
        update_entity_audio(entity_audio);
        return ring.take();
    }
    // The animations fired since the last call, as "<slot> <name>".
    Lines take_fired() { return std::exchange(fired, {}); }

    AudioClient client;
    test::SoundRing ring;
    AudioLoopTable loops;
    std::unique_ptr<Wak> wak = test::make_archive({});
    test::RecordingScriptHost script;
    // Members are built in the order they are declared: the archive and script must stand above
    // the runtime, and the runtime, positions and window values above the contexts made from them.
    EntityRuntime rt{wak.get(), &script};
    std::map<int, WorldPoint> at;
    int window_x = kWindowX, window_y = kWindowY;
    bool unloading = false, present = false;
    EntitySoundContext sounds{client,
                              loops,
                              &rt,
                              [this](int entity) {
                                  const auto it = at.find(entity);
                                  return it == at.end() ? WorldPoint{} : it->second;
                              },
                              window_x,
                              window_y,
                              unloading};
    std::vector<EntityState> records;
    // One value per cell, row after row: the cell at x, y is at y * 1024 + x, as the window starts
    // at 0, 0.
    std::vector<uint32_t> cells = std::vector<uint32_t>(1024 * 576, 0);
    // Indexed by slot; 0 stays in the slots that no creature took.
    std::vector<int> slot_entities = std::vector<int>(kEntitySlots, 0);
    std::array<float, kCtrlWords> ctrl{};
    MaterialTable materials;
    // The one relation links rock ground with the component material "player"; the last footstep
    // of the ground test relies on it.
    AudioMaterialRelations relations{{"rock", {{"player", "rock"}}}};
    // The fixed seed makes the draws repeat from run to run.
    std::mt19937 rng{20823};
    AnimationSoundContext animation{sounds, [this] { return reads(); }, ctrl.data(), &materials, relations, rng};
    // Carries what the pass remembers of each slot from tick to tick, which is why a test needs
    // more than one pass on the same fixture.
    EntityAudioMemory memory;
    Lines fired;
    SpriteAnimation walk;
    EntityAudioContext entity_audio{animation, memory, slot_entities, present};
    int tick = 0;

    // Replaces the pass's animation hook with one that only notes the call. It has to be set
    // before the passes whose animations a test wants to see.
    void record_animations() {
        entity_audio.fire_animation_events = [this](int, int slot, const std::string& name) {
            fired.push_back(std::to_string(slot) + " " + name);
        };
    }
};

TEST_F(EntityAudioPassWorld, JumpsAndLandingsFireTheirAnimations) {
    record_animations();
    // The two values lie on either side of the jump limit: leaving the ground with -0.2 is no
    // jump, with -0.25 it is.
    const struct {
        float up;
        bool jumps;
    } jumps[] = {{-0.2f, false}, {-0.25f, true}};
    for (const auto& j : jumps) {
        EntityState& r = creature(1);
        // Records the creature on the ground, so that the next pass sees it leave.
        pass();
        r.st.w = 0;
        r.a.w = j.up;
        pass();
        EXPECT_EQ(take_fired(), j.jumps ? Lines{"1 jump_up"} : Lines{}) << j.up;
    }
    // Seven passes in the air are too few for a landing to fire, eight are enough.
    for (int airborne : {7, 8}) {
        EntityState& r = creature(1);
        pass();
        r.st.w = 0;
        for (int i = 0; i < airborne; ++i) pass();
        r.st.w = ent_flag::grounded;
        // Drops what fired before the landing, so the check covers the landing pass alone.
        take_fired();
        pass();
        EXPECT_EQ(take_fired(), airborne >= 8 ? Lines{"1 land"} : Lines{}) << airborne;
    }
}

TEST_F(EntityAudioPassWorld, OneSplashATickAndNoneForAQuickReturn) {
    EntityState& first = creature(1);
    EntityState& second = creature(2);
    for (EntityState* r : {&first, &second}) r->st.w = 0;
    // Sixteen passes outside the liquid, one more than the 15 ticks within which a return makes no
    // splash.
    for (int i = 0; i < 16; ++i) pass();
    for (EntityState* r : {&first, &second}) {
        r->st.w = ent_flag::in_liquid;
        r->a.w = 2;
    }
    // Both creatures enter the liquid in the same pass, yet only one splash starts.
    const Lines both = starting(pass(), "start event:/materials/liquid_splash_player");
    EXPECT_EQ(both.size(), 1u);
    first.st.w = second.st.w = 0;
    // After ten passes outside, the return comes with the eleventh, still inside the 15 ticks.
    for (int i = 0; i < 10; ++i) pass();
    first.st.w = ent_flag::in_liquid;
    EXPECT_EQ(starting(pass(), "start event:/materials/liquid_splash_player"), Lines{}) << "back within 15 ticks";
}

TEST_F(EntityAudioPassWorld, ASplashsIntensityFollowsSpeedAndThePlatformingFactor) {
    EntityState& r = creature(1);
    // Goes on the entity that creature() has just put in slot 1, and doubles the splash's
    // intensity through its factor of 2.
    rt.create_component(slot_entities[1], "CharacterPlatformingComponent", {{"audio_liquid_splash_intensity", "2"}});
    r.st.w = 0;
    for (int i = 0; i < 16; ++i) pass();
    r.st.w = ent_flag::in_liquid;
    // About 4.17 per tick, that is 250 a second at 60 ticks; together with the factor 2 the
    // parameter is sent as 1.26.
    r.a.w = 250.0f / 60;
    const Lines sent = pass();
    const Lines start = starting(sent, "start event:/materials/liquid_splash_player #");
    ASSERT_EQ(start.size(), 1u);
    // Keeps the text from the # on, so the parameter and release lines are matched to this
    // instance whatever its number.
    const std::string id = start[0].substr(start[0].find('#'));
    EXPECT_EQ(starting(sent, "param " + id), Lines{"param " + id + " intensity 1.26"});
    // The instance is released in the same pass that starts it, so no later tick has to look after
    // it.
    EXPECT_EQ(starting(sent, "release " + id).size(), 1u);
}

TEST_F(EntityAudioPassWorld, AttacksFireOnCreaturesButNotThePlayerAndRangedOnesSoundTheirLaunch) {
    record_animations();
    // Only kind 3 has a launch sound; the others get null. The list is static because the hook
    // returns a pointer that must outlive the call.
    entity_audio.launch_sound_roots = [](int kind) -> const std::vector<std::string>* {
        static const std::vector<std::string> roots{"projectiles/kr_bolt"};
        return kind == 3 ? &roots : nullptr;
    };
    EntityState& player = creature(0);
    EntityState& melee = creature(5);
    // This pass records the starting values; an attack is a change from them.
    pass();
    player.rg2.w = 7 << 4;
    // The low four bits choose the attack, 1 for "attack" and 2 for "attack_ranged", and the
    // number above them goes up with every new attack: (7 << 4) | 1 is 113.
    melee.rg2.w = (7 << 4) | 1;
    EXPECT_EQ(starting(pass(), "play event:/projectiles"), Lines{});
    EXPECT_EQ(take_fired(), Lines{"5 attack"});
    melee.rg2.w = (8 << 4) | 2;
    melee.rg.x = 3;
    // Moves the launch sound up from the creature's own height: 100 - 6 = 94 in the expected line.
    melee.rg2.z = -6;
    EXPECT_EQ(starting(pass(), "play event:/projectiles"), Lines{"play event:/projectiles/kr_bolt/create 100 94"});
    EXPECT_EQ(take_fired(), Lines{"5 attack_ranged"});
    melee.rg2.w = (9 << 4) | 2;
    melee.rg.x = 4;  // no such kind: only the animation
    EXPECT_EQ(starting(pass(), "play event:/projectiles"), Lines{});
    EXPECT_EQ(take_fired(), Lines{"5 attack_ranged"});
}

TEST_F(EntityAudioPassWorld, FootstepsPlayTheWalksEventsOfTheFrameReached) {
    walk.frame_count = 4;
    walk.frame_wait = 6;
    // An event lists its frame, its name, whether the ground's material is checked, its chance and
    // its greatest distance from the player. With 0 for the distance it still plays here, far from
    // the player's 0, 0.
    walk.events = {{3, "footstep", false, 1, 0}, {1, "other", false, 1, 0}};
    // The hook hands out a pointer to the fixture's own walk, so it stays valid for all passes of
    // the test.
    entity_audio.walk_animation = [this](int) { return &walk; };
    EntityState& r = creature(3);
    r.a.z = 0.5f;
    tick = 119;  // the pass runs at frame 120: (20 + 3) mod 4 = 3
    EXPECT_EQ(starting(pass(), "play "), Lines{"play event:/creature/footstep 100 100"});
    // Frame 121 still gives 121 / 6 = 20, hence walk frame 3 again, and the remembered frame keeps
    // the footstep from repeating.
    EXPECT_EQ(starting(pass(), "play "), Lines{}) << "the same frame plays once";
    // 0.05 no longer counts as walking: the remembered frame goes back to -1, so the next walk
    // starts afresh.
    r.a.z = 0.05f;
    pass();
    EXPECT_EQ(memory.slots[3].walk_frame, -1);
}

TEST_F(EntityAudioPassWorld, DamageSoundsTakeTheFirstBitOfTheHitAfterTheFirstLook) {
    EntityState& r = creature(1);
    // The damage types sit in the low eight bits and a hit counter above them; a changed counter
    // is what marks a new hit.
    r.ex3.w = (4 << 8) | kDamageTypeProjectile;
    EXPECT_EQ(starting(pass(), "play "), Lines{}) << "the first look only records";
    // Where a hit has several types, one sound plays: explosion wins over projectile and melee
    // over fire. Fire alone is silent.
    const struct {
        int bits;
        const char* event;
    } cases[] = {{kDamageTypeProjectile | kDamageTypeExplosion, "play event:/creature/damage/explosion 100 100"},
                 {kDamageTypeProjectile, "play event:/creature/damage/projectile 100 100"},
                 {kDamageTypeMelee | kDamageTypeFire, "play event:/creature/damage/melee 100 100"},
                 {kDamageTypeFire, nullptr}};
    int counter = 5;
    for (const auto& c : cases) {
        // The counter rises with each case, from 5 on, so each pass sees a new hit after the 4
        // recorded at first.
        r.ex3.w = (counter++ << 8) | c.bits;
        EXPECT_EQ(starting(pass(), "play "), c.event ? Lines{c.event} : Lines{}) << c.bits;
    }
}

TEST_F(EntityAudioPassWorld, ThePlayersLoopsNeedATickOfHistory) {
    present = true;
    creature(0);
    const int player = slot_entities[0];
    for (const char* tag : {"sound_jetpack", "sound_suffocating"}) {
        // The loops have no automatic start, so only their tags can bring them to sound.
        const int loop = rt.create_component(player, "AudioLoopComponent", {{"event_name", std::string("player/") + tag}});
        rt.add_component_tag(loop, tag);
    }
    // Both values are already below 1, yet without an earlier tick there is no fall to notice.
    ctrl[kCtrlPlayerFlight] = 0.5f;
    ctrl[kCtrlPlayerAir] = 0.5f;
    EXPECT_EQ(starting(pass(), "start "), Lines{}) << "the first tick";
    // Flight drops from 0.5 to 0.4 and starts the jetpack loop with the remaining 0.4 as its
    // intensity; full air keeps the other loop quiet.
    ctrl[kCtrlPlayerFlight] = 0.4f;
    ctrl[kCtrlPlayerAir] = 1.0f;
    const Lines jetpack = pass();
    EXPECT_EQ(starting(jetpack, "start "), Lines{"start event:/player/sound_jetpack #1"});
    EXPECT_EQ(starting(jetpack, "param #1 intensity "), Lines{"param #1 intensity 0.4"});
    EXPECT_EQ(starting(pass(), "start "), Lines{}) << "full lungs";
    // The suffocating loop starts as soon as air is below 1, with what is missing as its
    // intensity: 1 - 0.99 = 0.01.
    ctrl[kCtrlPlayerAir] = 0.99f;
    const Lines breath = pass();
    ASSERT_EQ(starting(breath, "start "), Lines{"start event:/player/sound_suffocating #2"});
    const Lines intensity = starting(breath, "param #2 intensity ");
    ASSERT_EQ(intensity.size(), 1u);
    // The 19 characters cut off are "param #2 intensity ". The comparison allows a small error
    // because 0.99f is not exact.
    EXPECT_NEAR(std::stof(intensity[0].substr(19)), 0.01f, 1e-6);
}

TEST_F(EntityAudioPassWorld, AnEventsChanceDrawsOnlyBelowOne) {
    creature(1);
    const int e = slot_entities[1];
    // A copy of the whole engine: two engines compare equal only while neither has drawn more than
    // the other.
    const std::mt19937 before = rng;
    play_animation_event_sound(animation, e, 1, {0, "step", false, 1, 0});
    EXPECT_EQ(rng, before);
    play_animation_event_sound(animation, e, 1, {0, "step", false, 2, 0});
    EXPECT_EQ(rng, before);
    EXPECT_EQ(ring.take(), (Lines{"play event:/creature/step 100 100", "play event:/creature/step 100 100"}));
    // Whether this one sounds is left to the draw; only the use of the generator is checked, and
    // the next take() drops the sound if there was one.
    play_animation_event_sound(animation, e, 1, {0, "step", false, 0.5f, 0});
    EXPECT_NE(rng, before);
    // Beyond its distance from the player it stays silent.
    ring.take();
    // The player stands 31 away from the creature at 100, 100, one more than the event's limit of
    // 30.
    ctrl[kCtrlPlayerX] = 100 + 31;
    ctrl[kCtrlPlayerY] = 100;
    play_animation_event_sound(animation, e, 1, {0, "step", false, 1, 30});
    EXPECT_EQ(ring.take(), Lines{});
}

TEST_F(EntityAudioPassWorld, TheGroundUnderTheFeetNamesTheFootstepsMaterial) {
    EntityState& r = creature(1);
    r.box.w = 3;  // the probe looks at rows 101 to 108
    // The first solid or liquid cell from the top decides: water above rock gives "liquid", and
    // empty cells are passed over. Eight rows of gas give nothing, and rock in the ninth row, 109,
    // lies beyond the probe.
    const struct {
        std::vector<uint32_t> column;  // from row 101 down
        const char* ground;
    } cases[] = {
        {{kWater, kWater, kRock}, "liquid"},
        {{0, 0, kRock}, "rock"},
        {{kSteam, kSteam, kSteam, kSteam, kSteam, kSteam, kSteam, kSteam}, ""},
        {{kWater}, "liquid"},
        {{0, 0, 0, 0, 0, 0, 0, 0, kRock}, ""},
    };
    for (const auto& c : cases) {
        // Clears the previous case's column, whose deeper cells would otherwise still be found.
        std::fill(cells.begin(), cells.end(), 0);
        for (size_t i = 0; i < c.column.size(); ++i) cells[(101 + i) * 1024 + 100] = c.column[i];
        EXPECT_EQ(ground_audio_material(animation, slot_entities[1], 1), c.ground) << c.ground;
    }
    // A footstep that checks the material takes the relation to the component's audio material.
    std::fill(cells.begin(), cells.end(), 0);
    // Row 103 is within the rows 101 to 108 that the probe covers.
    cells[103 * 1024 + 100] = kRock;
    const int e = rt.create_entity("walker");
    rt.create_component(e, "AudioComponent", {{"event_root", "player"}, {"audio_physics_material", "player"}});
    // The walker takes over slot 1 and with it the creature's record, so the probe starts at the
    // same place.
    slot_entities[1] = e;
    at[e] = {100, 100};
    ring.take();
    play_animation_event_sound(animation, e, 1, {0, "footstep", true, 1, 0});
    EXPECT_EQ(ring.take(), Lines{"play event:/player/footstep_rock 100 100"});
}

// Three components on one entity give a single listener line. The disabled one with z 12 comes
// last and is passed over, so the 9 before it counts.
TEST_F(EntityAudioPassWorld, TheListenerTakesTheLastEnabledComponentsZ) {
    const int e = rt.create_entity("listener");
    at[e] = {40, 50};
    rt.create_component(e, "AudioListenerComponent", {{"z", "5"}});
    rt.create_component(e, "AudioListenerComponent", {{"z", "9"}});
    const int off = rt.create_component(e, "AudioListenerComponent", {{"z", "12"}});
    rt.set_component_enabled(off, false);
    EXPECT_EQ(starting(pass(), "listener "), Lines{"listener 40 50 9"});
}

// Due events play while the host is up; without it they are dropped unheard,
// so the queue never holds more than the events still to come.
TEST_F(EntityAudioPassWorld, DueAnimationEventsPlayWhileLaterOnesWait) {
    // The second round repeats the first after the client has shut down; the queue must shrink in
    // the same way.
    for (const bool host_up : {true, false}) {
        SCOPED_TRACE(host_up ? "host ready" : "no host");
        if (!host_up) client.shutdown();
        creature(1);
        const int alive = slot_entities[1];
        const int gone = 999999;  // no such entity
        // An entry holds the entity, its slot, the frame it is due at and the event. The queue is
        // not sorted by time: at frame 6 the overdue entry and the one due now play in queue
        // order, the vanished entity's entry is dropped and the one for frame 7 stays.
        std::vector<QueuedAnimEvent> queue{{alive, 1, 5, {0, "early", false, 1, 0}},
                                           {alive, 1, 7, {0, "late", false, 1, 0}},
                                           {gone, 1, 6, {0, "lost", false, 1, 0}},
                                           {alive, 1, 6, {0, "now", false, 1, 0}}};
        // The queue lives for one round only, so each round has to set the pointer anew before its
        // pass.
        entity_audio.queued_events = &queue;
        tick = 5;  // the pass runs at 6
        const Lines sent = starting(pass(), "play ");
        EXPECT_EQ(sent, host_up ? (Lines{"play event:/creature/early 100 100", "play event:/creature/now 100 100"})
                                : Lines{});
        ASSERT_EQ(queue.size(), 1u);
        EXPECT_EQ(queue[0].event.name, "late");
    }
}

}  // namespace
}  // namespace kr
