// The entity sound components over a client whose ring the test reads.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "audio/sounds/entity_sounds.h"
#include "entities/entity_runtime.h"
#include "entities/entity_test_support.h"
#include "sound_ring.h"

namespace kr {
namespace {

using Fields = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

// Calls the entity sound functions directly, without the per-tick pass, and compares the exact
// commands and their order. Each test gets its own ring and client, so instance numbers start at
// #1.
class EntitySounds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ring.start(client)); }
    void TearDown() override { client.shutdown(); }

    // The position goes into the map that the context's callback reads; moving an entity means
    // changing its entry there.
    int entity_at(double x, double y) {
        const int id = rt.create_entity("thing");
        at[id] = {x, y};
        return id;
    }
    // The component is created first and disabled afterwards, so a disabled one still exists on
    // its entity and keeps its place in the order.
    int add(int entity, const std::string& type, const Fields& fields, bool enabled = true) {
        const int id = rt.create_component(entity, type, fields);
        if (!enabled) rt.set_component_enabled(id, false);
        return id;
    }
    // The component has to exist, since the pointer found is used without a check.
    std::string field(int component, const std::string& name) { return rt.find_component(component)->fields[name]; }

    AudioClient client;
    test::SoundRing ring;
    AudioLoopTable loops;
    std::unique_ptr<Wak> wak = test::make_archive({});
    test::RecordingScriptHost script;
    // Needs wak and script built before it, and the context below needs the runtime, the positions
    // and the window values, so the order of these members matters.
    EntityRuntime rt{wak.get(), &script};
    std::map<int, WorldPoint> at;
    // With a window of 1024 by 576 the visible part runs from 100 up to but not including 1124
    // across, and from 50 up to 626 down.
    int wx = 100, wy = 50;
    bool unloading = false;
    EntitySoundContext sounds{client,
                              loops,
                              &rt,
                              [this](int entity) {
                                  auto it = at.find(entity);
                                  return it == at.end() ? WorldPoint{} : it->second;
                              },
                              wx,
                              wy,
                              unloading};
};

TEST_F(EntitySounds, OneShotsKeepToTheWindowAndTheUnloadRule) {
    // The first four cases probe the window's edges: x 1124 is out, 1123.5 in. Only the exact text
    // "1" asks for visibility, so "true" and "01" play at 5000. While unloading, "destroy" and
    // names beginning with "collision/" are silent, but "a/collision/b" plays.
    const struct {
        const char* visible;
        double x, y;
        bool unloading;
        const char* name;
        bool plays;
    } cases[] = {
        {"1", 100 + 1024, 60, false, "create", false}, {"1", 100 + 1023.5, 60, false, "create", true},
        {"1", 200, 50 + 576, false, "create", false},  {"1", 99.5, 60, false, "create", false},
        {"true", 5000, 60, false, "create", true},     {"01", 5000, 60, false, "create", true},
        {"0", 200, 60, true, "destroy", false},        {"0", 200, 60, true, "collision/x", false},
        {"0", 200, 60, true, "damage/melee", true},    {"0", 200, 60, true, "create", true},
        {"0", 200, 60, true, "a/collision/b", true},   {"0", 200, 60, false, "destroy", true},
    };
    for (const auto& c : cases) {
        // A new entity for each case, so that only the component under test answers.
        const int e = entity_at(c.x, c.y);
        add(e, "AudioComponent", {{"event_root", "props/box"}, {"play_only_if_visible", c.visible}});
        unloading = c.unloading;
        play_entity_audio_event(sounds, e, c.name);
        char expected[128];
        // %g drops trailing zeros: 1123.5 stays as it is and 200.0 becomes 200, as in the ring's
        // lines.
        std::snprintf(expected, sizeof expected, "play event:/props/box/%s %g %g", c.name, c.x, c.y);
        EXPECT_EQ(ring.take(), c.plays ? Lines{expected} : Lines{}) << c.visible << " " << c.x << " " << c.name;
    }
}

TEST_F(EntitySounds, EveryEnabledComponentWithAFolderPlaysInComponentOrder) {
    const int e = entity_at(200, 60);
    add(e, "AudioComponent", {{"event_root", "a"}});
    // An empty folder makes the component silent, though it is enabled.
    add(e, "AudioComponent", {{"event_root", ""}});
    add(e, "AudioComponent", {{"event_root", "off"}}, false);
    add(e, "AudioComponent", {{"event_root", "b"}});
    play_entity_audio_event(sounds, e, "hit");
    EXPECT_EQ(ring.take(), (Lines{"play event:/a/hit 200 60", "play event:/b/hit 200 60"}));
}

TEST_F(EntitySounds, SpawnPlaysCreateOnlyWithAnEnabledComponentAndStartsAutomaticLoops) {
    const int e = entity_at(200, 60);
    // The only AudioComponent is disabled, so no "create" is heard, while the loops below are
    // still looked at.
    add(e, "AudioComponent", {{"event_root", "props/box"}}, false);
    // auto_play starts a loop even when its component is disabled; auto_play_if_enabled does so
    // only for hum_c, the enabled one. hum_d asks for neither and stays out of the table.
    add(e, "AudioLoopComponent", {{"event_name", "hum_a"}, {"auto_play", "1"}}, false);
    add(e, "AudioLoopComponent", {{"event_name", "hum_b"}, {"auto_play_if_enabled", "1"}}, false);
    add(e, "AudioLoopComponent", {{"event_name", "hum_c"}, {"auto_play_if_enabled", "1"}});
    add(e, "AudioLoopComponent", {{"event_name", "hum_d"}});
    on_entity_spawned_audio(sounds, e);
    EXPECT_EQ(ring.take(), (Lines{"start event:/hum_a #1", "param #1 intensity 1", "param #1 intensity2 1",
                                  "start event:/hum_c #2", "param #2 intensity 1", "param #2 intensity2 1"}));
    EXPECT_EQ(loops.size(), 2u);
}

TEST_F(EntitySounds, TheSpawnLineCountsDisabledComponentsAndComesWithoutAHostToo) {
    const int e = entity_at(200, 60);
    add(e, "AudioComponent", {{"event_root", "a"}});
    add(e, "AudioComponent", {{"event_root", "b"}}, false);
    sounds.debug = true;
    // With the client shut down the spawn line still comes; it reports "ok 0" and counts both
    // AudioComponents, the disabled one too.
    client.shutdown();
    ::testing::internal::CaptureStdout();
    on_entity_spawned_audio(sounds, e);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "audio spawned " + std::to_string(e) + " ok 0 audiocomps 2\n");
}

TEST_F(EntitySounds, ALoopSendsItsIntensitiesOnceAndRefreshesItsVolume) {
    const int e = entity_at(200, 60);
    // Starts at 0.3 to show that an update puts the volume back to 1.
    const int loop = add(e, "AudioLoopComponent", {{"event_name", "props/lantern/hum"}, {"m_volume", "0.3"}});
    update_audio_loop(sounds, loop, 0.5f, 0.25f);
    // The same values again send nothing: only an intensity that differs from the last one sent
    // goes out.
    update_audio_loop(sounds, loop, 0.5f, 0.25f);
    EXPECT_EQ(ring.take(),
              (Lines{"start event:/props/lantern/hum #1", "param #1 intensity 0.5", "param #1 intensity2 0.25"}));
    EXPECT_EQ(field(loop, "m_volume"), "1");
    // Only the first intensity has changed, so the second is not repeated.
    update_audio_loop(sounds, loop, 0.75f, 0.25f);
    EXPECT_EQ(ring.take(), Lines{"param #1 intensity 0.75"});
    // An instance that ended starts again with both intensities.
    ring.end_instance(1);
    // The new instance knows none of the values sent before, so both go out again although 0.25 is
    // unchanged.
    update_audio_loop(sounds, loop, 0.75f, 0.25f);
    EXPECT_EQ(ring.take(),
              (Lines{"start event:/props/lantern/hum #2", "param #2 intensity 0.75", "param #2 intensity2 0.25"}));
}

TEST_F(EntitySounds, ALoopNeverRefreshedFadesOutAndStops) {
    const int e = entity_at(200, 60);
    // Loses 0.25 a tick from the full volume of 1, so the fourth tick reaches 0.
    const int loop = add(e, "AudioLoopComponent", {{"event_name", "hum"}, {"volume_autofade_speed", "0.25"}});
    // The only update: it starts the loop at full volume, and nothing raises the volume again
    // while the fades run.
    update_audio_loop(sounds, loop, 1, 1);
    ring.take();
    Lines volumes;
    for (int tick = 0; tick < 4; ++tick) {
        // Each fade also sends the loop's position, which is left out below so that the volumes
        // stand alone.
        fade_audio_loops(sounds);
        for (const std::string& line : ring.take())
            if (!line.starts_with("position")) volumes.push_back(line);
    }
    // The stop follows in the same tick that sends volume 0, and the loop leaves the table with
    // it.
    EXPECT_EQ(volumes, (Lines{"volume #1 0.75", "volume #1 0.5", "volume #1 0.25", "volume #1 0", "stop #1 fade"}));
    EXPECT_EQ(field(loop, "m_volume"), "0.000000");
    EXPECT_TRUE(loops.empty());
}

TEST_F(EntitySounds, SpeedFollowsTheOwnersMovementAlongTheChosenAxes) {
    const struct {
        const char* only_x;
        const char* only_y;
        // The owner moves by 3 across and 4 down: the full distance is 5, x alone gives 3, and
        // with both limits set nothing is left, so 0.
        const char* speed;
    } cases[] = {{"0", "0", "5"}, {"1", "0", "3"}, {"1", "1", "0"}};
    for (const auto& c : cases) {
        const int e = entity_at(200, 60);
        const int loop = add(e, "AudioLoopComponent",
                             {{"event_name", "wind"},
                              {"set_speed_parameter", "1"},
                              {"set_speed_parameter_only_based_on_x_movement", c.only_x},
                              {"set_speed_parameter_only_based_on_y_movement", c.only_y}});
        update_audio_loop(sounds, loop, 1, 1);
        // Every round starts another instance, so its number is read from the table.
        const std::string id = "#" + std::to_string(loops.at(loop).instance);
        // Moved after the loop has started at 200, 60, so the next fade measures the way from
        // there.
        at[e] = {203, 64};
        ring.take();
        fade_audio_loops(sounds);
        EXPECT_EQ(ring.take(),
                  (Lines{"volume " + id + " 1", "position " + id + " 203 64", "param " + id + " speed " + c.speed}))
            << c.only_x << c.only_y;
        // Takes this round's loop out, or the next round's fade would send lines for it too.
        loops.erase(loop);
    }
}

TEST_F(EntitySounds, DeadLoopsStopAndLeaveTheTable) {
    // Two ways for a loop to die: its owner is killed, or its instance ends while the owner lives
    // on.
    const int owner_gone = entity_at(200, 60), ended = entity_at(210, 60);
    const int a = add(owner_gone, "AudioLoopComponent", {{"event_name", "a"}});
    const int b = add(ended, "AudioLoopComponent", {{"event_name", "b"}});
    update_audio_loop(sounds, a, 1, 1);
    update_audio_loop(sounds, b, 1, 1);
    ring.take();
    rt.kill_entity(owner_gone);
    // Loop a was updated first and holds instance 1, so 2 belongs to b.
    ring.end_instance(2);
    fade_audio_loops(sounds);
    // The ended instance gets a stop as well, not only the one still sounding.
    EXPECT_EQ(ring.take(), (Lines{"stop #1 fade", "stop #2 fade"}));
    EXPECT_TRUE(loops.empty());
}

TEST_F(EntitySounds, DestroyPlaysDestroyAndStopsOnlyStartedLoops) {
    const int quiet = entity_at(200, 60), humming = entity_at(300, 60);
    for (int e : {quiet, humming}) {
        add(e, "AudioComponent", {{"event_root", "props/box"}});
        // Both entities carry a loop that never starts; it must not lead to a stop command.
        add(e, "AudioLoopComponent", {{"event_name", "hum"}});
    }
    const int loop = add(humming, "AudioLoopComponent", {{"event_name", "hum"}});
    // Starts just the second loop of the humming entity, the one stop expected below.
    update_audio_loop(sounds, loop, 1, 1);
    ring.take();
    on_entity_destroyed_audio(sounds, quiet);
    EXPECT_EQ(ring.take(), Lines{"play event:/props/box/destroy 200 60"});
    on_entity_destroyed_audio(sounds, humming);
    EXPECT_EQ(ring.take(), (Lines{"play event:/props/box/destroy 300 60", "stop #1 fade"}));
    EXPECT_TRUE(loops.empty());
}

TEST_F(EntitySounds, TaggedLoopsTakeTheEnabledOnesOfThePlayerOrTheGivenEntity) {
    const int player = entity_at(200, 60), other = entity_at(300, 60);
    rt.set_player(player);
    const int jet = add(player, "AudioLoopComponent", {{"event_name", "jet"}});
    const int off = add(player, "AudioLoopComponent", {{"event_name", "jet_off"}}, false);
    const int theirs = add(other, "AudioLoopComponent", {{"event_name", "jet_other"}});
    // The disabled loop and the other entity's loop carry the tag too, so neither is passed over
    // for want of it.
    for (int id : {jet, off, theirs}) rt.find_component(id)->tags.insert("sound_jetpack");
    set_tagged_audio_loops(sounds, "sound_jetpack", 0.5f, 1);
    // No component has this tag, so the call sends nothing.
    set_tagged_audio_loops(sounds, "sound_air_whoosh", 0.5f, 1);
    EXPECT_EQ(ring.take(), (Lines{"start event:/jet #1", "param #1 intensity 0.5", "param #1 intensity2 1"}));
    // The hook names its entity, so the other's loop starts although that entity is not the
    // player.
    set_tagged_audio_loops_hook(sounds, other, "sound_jetpack", 0.25, 0);
    EXPECT_EQ(ring.take(), (Lines{"start event:/jet_other #2", "param #2 intensity 0.25", "param #2 intensity2 0"}));
}

}  // namespace
}  // namespace kr
