// The music update: the track table, which track starts when, the energy's
// target from the danger around the player, the quiet period and the ambience.
#include <algorithm>
#include <cmath>

#include "music_test_world.h"

namespace kr {
namespace {

using Lines = std::vector<std::string>;

// Drives the music update one tick at a time and checks the commands it queues together with the
// state it leaves. A test sets up the world through the biome, the player's control words, the
// window cells, creature records or tagged markers, then calls update, which advances the tick
// before the music code runs. That order matters wherever an age in ticks is written by hand.
// Tracks end when the test clears their playing flag in the shared block, and the next update
// reacts to that.
class MusicUpdate : public test::MusicWorld {
protected:
    // Starts: the started tracks' event paths.
    Lines started(const Lines& lines) {
        Lines out;
        // The path sits between the six characters of "start " and the " #" before the id: "start
        // event:/music/lake/7 #3" gives "event:/music/lake/7". The ambience start has another
        // prefix and drops out here.
        for (const std::string& line : test::starting(lines, "start event:/music/"))
            out.push_back(line.substr(6, line.find(" #") - 6));
        return out;
    }
    // Ends the playing track as the host does when it is over.
    void end_track() { ring.end_instance(music.music_instance); }
    // Plays a track through the trigger's path: phase 1 with the cavern group.
    void play_track() {
        biome.audio_music_trigger_without_danger = true;
        update();
        ASSERT_EQ(music.phase, 1);
        // The flag is needed just for the start. Switched off again, it leaves the danger inputs
        // to decide what follows. A failed assertion above leaves this helper alone, not the
        // calling test.
        biome.audio_music_trigger_without_danger = false;
    }
    // The energy after enough updates to settle on its target.
    float settled_energy() {
        // 800 updates let the energy reach its target, yet three such runs after a start stay well
        // below the 9000 at which a track fades out.
        updates(800);
        return music.energy;
    }
};

TEST_F(MusicUpdate, TheTrackTableTakesNumberedPathsOfEachGroup) {
    MusicTrackTable table;
    fill_music_tracks({"event:/music/coalmine/01", "event:/music/coalmine/02a", "event:/music/coalmine",
                       "event:/music/coalmine/", "event:/ambience", "event:/music/lake/7", "event:/musicx/a/1"},
                      table);
    // A track needs digits alone after its group, so 02a, the bare group and the empty number are
    // left out, and musicx does not pass for the music folder.
    EXPECT_EQ(table, (MusicTrackTable{{"coalmine", {"event:/music/coalmine/01"}}, {"lake", {"event:/music/lake/7"}}}));
}

TEST_F(MusicUpdate, AOneTrackGroupRepeatsATwoTrackGroupNeverPlaysATrackTwiceInARow) {
    biome.audio_music_trigger_without_danger = true;
    for (const char* group : {"meadow", "cavern"}) {
        biome.audio_music_2 = group;
        Lines order;
        for (int i = 0; i < 12; ++i) {
            const Lines s = started(update());  // the ended track is noticed and the next one starts
            order.insert(order.end(), s.begin(), s.end());
            // Ending the track in every round makes each update start one more, which is why
            // twelve rounds must give twelve starts.
            end_track();
        }
        ASSERT_EQ(order.size(), 12u) << group;
        // Twelve starts make eleven neighbouring pairs. With two tracks, an even pick that ignored
        // the last track would avoid a repeat in just 1 of 2048 such runs.
        for (size_t i = 1; i < order.size(); ++i) {
            if (std::string(group) == "meadow")
                EXPECT_EQ(order[i], "event:/music/meadow/01");
            else
                EXPECT_NE(order[i], order[i - 1]) << i;
        }
    }
}

TEST_F(MusicUpdate, AnEnterTrackStartsOnEnteringWhileNoMusicPlaysQuietOrNot) {
    update();  // the cavern is the biome seen last
    BiomeInfo meadow;
    meadow.name = "meadow";
    meadow.audio_music_2 = "meadow";
    meadow.audio_music_enter = "music/meadow_enter";
    here = &meadow;
    music.quiet = true;
    // The quiet period reaches far past this test, so the start below shows that an enter track
    // does not wait for it.
    music.quiet_until = tick + 5000;
    EXPECT_EQ(started(update()), Lines{"event:/music/meadow_enter"});
    EXPECT_EQ(music.group, "meadow");
    EXPECT_EQ(started(update()), Lines{});  // the same biome: no second start

    here = &biome;
    music = MusicState{};
    // With the cavern as the last biome, the update in play_track enters nothing, and the switch
    // to the meadow afterwards is a real entry made while music plays.
    music.last_biome = "cavern";
    play_track();
    here = &meadow;
    EXPECT_EQ(started(update()), Lines{}) << "music plays";
}

TEST_F(MusicUpdate, WithoutDangerNoTrackStartsATaggedStoneNearStartsOneAndSetsTheTarget) {
    EXPECT_EQ(started(updates(30)), Lines{});
    EXPECT_EQ(music.phase, 0);
    tagged("music_energy_050", 726, 0);  // beyond 213.5 + 512 across
    EXPECT_EQ(started(update()), Lines{});
    // 725 lies just inside the 725.5 reach across. The 050 at the end of the tag shows up as the
    // settled energy of 0.5.
    tagged("music_energy_050", 725, 632);
    const Lines first = started(update());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0] == "event:/music/cavern/01" || first[0] == "event:/music/cavern/02") << first[0];
    EXPECT_FLOAT_EQ(settled_energy(), 0.5f);
}

TEST_F(MusicUpdate, TheSkyLightRisesUnderOpenSkyAndFallsInACave) {
    fill_cells(kRock);
    // Every call runs one update, so calls in a row follow the light step by step. The -1 lies
    // outside the light's range and marks an update that sent no such parameter.
    auto sky_light = [&] {
        const Lines sent = test::starting(update(), "param #");
        for (const std::string& line : sent)
            if (line.find(" sky_light ") != std::string::npos) return std::stof(line.substr(line.rfind(' ')));
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(sky_light(), 0);  // the first update takes the sky as it is
    fill_cells(0);
    EXPECT_NEAR(sky_light(), 1.0f / 120, 1e-6);
    EXPECT_NEAR(sky_light(), 2.0f / 120, 1e-6);
    updates(200);
    EXPECT_FLOAT_EQ(sky_light(), 1);
    fill_cells(kRock);
    // The value comes back through %g with six digits: 0.996667 is about 3.3e-7 off the exact
    // value, too far for a float comparison but within this tolerance.
    EXPECT_NEAR(sky_light(), 1 - 1.0f / 300, 1e-6);
}

TEST_F(MusicUpdate, TheAltitudeIsTheHeightOverAThousandCellsWithinMinusOneAndOne) {
    const struct {
        float y, altitude;
    } cases[] = {{-2000, -1}, {-1000, -1}, {-500, -0.5f}, {500, 0.5f}, {1000, 1}, {2500, 1}};
    for (const auto& c : cases) {
        ctrl[kCtrlPlayerY] = c.y;
        const Lines sent = update();
        bool seen = false;
        for (const std::string& line : sent)
            if (line.find(" altitude_normalized ") != std::string::npos) {
                EXPECT_FLOAT_EQ(std::stof(line.substr(line.rfind(' '))), c.altitude) << c.y;
                seen = true;
            }
        // A missing parameter would otherwise pass unnoticed. The first two rows both give -1 and
        // both must send it, so an unchanged altitude is sent again.
        EXPECT_TRUE(seen) << c.y;
    }
}

TEST_F(MusicUpdate, After9000UpdatesOfMusicTheTrackFadesAndAQuietPeriodFollows) {
    biome.audio_music_trigger_without_danger = true;
    update();
    ASSERT_EQ(music.phase, 1);
    updates(9000);
    EXPECT_EQ(music.phase, 2);
    EXPECT_TRUE(music.quiet);
    const int fade_began = tick;
    // The update that began the fade counts as its first, so 272 more follow. The next start is
    // measured from the same tick: 2700 ticks later, with the fade inside that time.
    int fade_updates = 1;
    while (music.phase == 2) {
        update();
        ++fade_updates;
    }
    EXPECT_EQ(fade_updates, 273);
    int next_start = 0;
    while (next_start == 0 && tick < fade_began + 5000)
        if (!started(update()).empty()) next_start = tick;
    EXPECT_EQ(next_start, fade_began + 2700);
}

TEST_F(MusicUpdate, TheDangerInputsMarkTheirTicks) {
    // A creature of another herd with the player in its box within 192 cells marks awareness.
    EntityState& hostile = creature(150, 0, 5);
    update();
    EXPECT_EQ(music.hostile_aware_frame, tick);
    records[1].a.x = kPlayerX + 193;
    update();
    // At 193 cells the creature is too far, so the mark stays on the tick before. The herd change
    // below leaves it there for a second update.
    EXPECT_EQ(music.hostile_aware_frame, tick - 1);
    records[1].a.x = kPlayerX + 150;
    records[1].ex8.y = 1;  // the player's herd
    update();
    EXPECT_EQ(music.hostile_aware_frame, tick - 2);
    records[1].ex8.y = 5;
    (void)hostile;

    const struct {
        int age;
        bool marks;
    } attacks[] = {{29, true}, {30, false}};
    for (const auto& a : attacks) {
        music.attacked_frame = MusicState::kLongAgo;
        // The attack's tick sits above the low four bits, and the + 1 allows for the tick that
        // update adds first. Both rows store 975: read at tick 1004 it is 29 old and marks, at
        // 1005 it is 30 old and does not.
        records[1].rg2.w = ((tick + 1 - a.age) << 4) | 1;
        update();
        EXPECT_EQ(music.attacked_frame == tick, a.marks) << "attack " << a.age << " ticks old";
    }
    records[1].rg2.w = 0;
    const struct {
        int age;
        bool marks;
    } hits[] = {{1, true}, {2, false}};
    for (const auto& h : hits) {
        music.player_hit_frame = MusicState::kLongAgo;
        // Here the tick sits above twelve bits. Both rows store 1005, which marks when read at
        // tick 1006 and no longer at 1007.
        records[1].ex8.w = int32_t(uint32_t(tick + 1 - h.age) << 12 | 1u);
        update();
        EXPECT_EQ(music.player_hit_frame == tick, h.marks) << "hit " << h.age << " ticks old";
    }
}

TEST_F(MusicUpdate, NearHostilesHoldFor240Ticks) {
    creature(20, 0, 5);
    update();
    EXPECT_EQ(music.near_hostiles, 1);
    records[1].a.x = kPlayerX + 100;
    // At 100 cells the creature is no longer near, but the count from the last near tick lasts 240
    // more updates and drops on the 241st.
    updates(240);
    EXPECT_EQ(music.near_hostiles, 1);
    update();
    EXPECT_EQ(music.near_hostiles, 0);
}

TEST_F(MusicUpdate, TheTargetFollowsTheCreaturesHitPointsAndTheDamage) {
    play_track();
    // Hit points of the creatures near, friendly or not, above 0.18 each.
    for (int i = 0; i < 50; ++i) creature(-250, 0, 1, 0.18f);
    EXPECT_FLOAT_EQ(settled_energy(), 0) << "0.18 each does not count";
    for (int i = 0; i < 50; ++i) creature(-250, 0, 1, 1.2f);
    // The first fifty creatures are still in the records. The new ones bring 50 * 1.2 = 60 hit
    // points and an energy of 0.6; the 9 points of the weak ones would push it higher.
    EXPECT_FLOAT_EQ(settled_energy(), 0.6f);
    // Just the player's record stays, so the energy can settle without creatures before the damage
    // is measured.
    records.resize(1);

    // A drop of 0.5 hit points: L = 1 and a rise twice as fast, for one update.
    settled_energy();
    const float before = music.energy;
    ctrl[kCtrlPlayerHp] -= 0.5f;
    update();
    EXPECT_NEAR(music.energy - before, 0.1f * 2 / 60, 1e-6);
}

TEST_F(MusicUpdate, ARestartedAmbienceGetsItsParameterAgain) {
    const Lines first = update();
    EXPECT_EQ(test::starting(first, "start event:/ambience #").size(), 1u);
    // The id is read after the update, because the update is what starts the instance.
    const std::string param = "param #" + std::to_string(music.ambience_instance) + " ambience_cave 1";
    EXPECT_EQ(std::count(first.begin(), first.end(), param), 1);
    ring.end_instance(music.ambience_instance);
    const Lines again = update();
    EXPECT_EQ(test::starting(again, "start event:/ambience #").size(), 1u);
    const std::string param2 = "param #" + std::to_string(music.ambience_instance) + " ambience_cave 1";
    EXPECT_EQ(std::count(again.begin(), again.end(), param2), 1) << "the new instance is told its biome";
}

}  // namespace
}  // namespace kr
