// The scripts' music and the music state other subsystems write: a script's
// music event, cues, the fade-out by script, the hold on the next track and a
// blast near a threatened player.
#include "audio/sounds/music_triggers.h"
#include "music_test_world.h"

namespace kr {
namespace {

using Lines = std::vector<std::string>;

// Exercises the music state as scripts and other subsystems change it from outside the update. The
// trigger tests call the client directly and compare the queued commands and the state afterwards.
// The fade and blast tests write the state fields by hand, then run updates and watch how the
// phase and the energy react. The fixture's update drains the ring, so a later take sees just what
// was queued after it.
class MusicTriggers : public test::MusicWorld {};

TEST_F(MusicTriggers, AScriptsEventTakesThePlaceOfThePlayingTrack) {
    biome.audio_music_trigger_without_danger = true;
    update();
    const std::int32_t playing = music.music_instance;
    ASSERT_NE(playing, 0);
    // Group and fade volume get values that differ from a fresh start, so the checks below show
    // that the trigger resets both.
    music.group = "cavern";
    music.fade_volume = 0.5f;
    trigger_music_event(client, music, "music/boss_fight", 10, 20);
    const Lines sent = ring.take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "stop #" + std::to_string(playing) + " now");
    EXPECT_EQ(sent[1], "start event:/music/boss_fight #" + std::to_string(music.music_instance));
    EXPECT_EQ(music.phase, 1);
    EXPECT_FLOAT_EQ(music.fade_volume, 1);
    EXPECT_EQ(music.group, "");

    // A path that already begins with event:/ is used as it stands, while music/boss_fight above
    // had the prefix put in front.
    trigger_music_event(client, music, "event:/music/other", 10, 20);
    EXPECT_EQ(ring.take().back(), "start event:/music/other #" + std::to_string(music.music_instance));

    music.game_over = true;
    const std::int32_t before = music.music_instance;
    trigger_music_event(client, music, "music/late", 10, 20);
    EXPECT_EQ(ring.take(), Lines{});
    EXPECT_EQ(music.music_instance, before);
}

TEST_F(MusicTriggers, CuesPlayOnceUnderTheMusicFolderOrAsTheirOwnPath) {
    // Unlike the event trigger, a bare cue name gets the whole event:/music/ folder in front of
    // it.
    trigger_music_cue(client, "cue_alarm", 10, 20);
    trigger_music_cue(client, "event:/x", 10, 20);
    EXPECT_EQ(ring.take(), (Lines{"play event:/music/cue_alarm 10 20", "play event:/x 10 20"}));
}

TEST_F(MusicTriggers, WithoutAReadyHostNothingChanges) {
    client.shutdown();
    music.music_instance = 7;
    music.phase = 2;
    music.group = "cavern";
    trigger_music_event(client, music, "music/boss_fight", 10, 20);
    trigger_music_cue(client, "cue_alarm", 10, 20);
    EXPECT_EQ(music.music_instance, 7);
    EXPECT_EQ(music.phase, 2);
    EXPECT_EQ(music.group, "cavern");
}

TEST_F(MusicTriggers, AFadeByScriptLasts273UpdatesAndTheHoldKeepsTheNextTrackBack) {
    biome.audio_music_trigger_without_danger = true;
    update();
    ASSERT_EQ(music.phase, 1);
    // What the fade-out hook writes for 2 seconds.
    music.phase = 2;
    // The hold is longer than the fade: 273 updates fade the track out, and 127 more pass before
    // one starts on the 400th, the very tick stored here.
    music.no_music_until = tick + 400;
    int fade_updates = 0;
    while (music.phase == 2 && fade_updates < 1000) {
        update();
        ++fade_updates;
    }
    EXPECT_EQ(fade_updates, 273);
    int next_start = 0;
    while (next_start == 0 && tick < music.no_music_until + 10)
        if (!test::starting(update(), "start event:/music/").empty()) next_start = tick;
    EXPECT_EQ(next_start, music.no_music_until);
}

TEST_F(MusicTriggers, AFreshBlastRaisesTheTargetWhileThePlayerIsThreatened) {
    biome.audio_music_trigger_without_danger = true;
    update();
    for (bool threatened : {false, true}) {
        music.energy = 0;
        // The update runs one tick later, so a mark at the current tick is still fresh then. With
        // the threat, one update raises the energy by 0.1 * 8 / 60, about 0.0133; without it the
        // same blast adds nothing.
        music.hostile_aware_frame = threatened ? tick : MusicState::kLongAgo;
        // What the blast memory writes for a blast of size 40 near the player.
        music.explosion_strength = 40;
        music.explosion_frame = tick;
        update();
        EXPECT_NEAR(music.energy, threatened ? 0.1f * 8 / 60 : 0.0f, 1e-6) << threatened;
    }
}

}  // namespace
}  // namespace kr
