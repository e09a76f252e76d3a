// The engine's client against the real sound_relay and the stand-in libraries.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_block.h"
#include "audio/audio_client.h"
#include "platform/shared_memory.h"
#include "audio_test_support.h"

namespace kr {
namespace {

using test::eventually;
using test::lines_starting;
using test::read_lines;

// Compared whole and in order with the client's published paths and with the list file, so a
// change to the demo banks' events must be made here too, at the same place.
const std::vector<std::string> kDemoEvents = {
    "event:/ui/inventory_open",
    "event:/ui/inventory_close",
    "event:/ui/item_equipped",
    "event:/magic_wand/action_consumed",
    "event:/magic_wand/out_of_mana",
    "event:/magic_wand/casting_empty_wand",
    "event:/event_cues/new_biome/create",
    "event:/event_cues/pick_item_generic/create",
    "event:/music/cavern_theme/01",
    "event:/music/cavern_theme/02",
    "event:/music/meadow_theme/01",
    "event:/music/meadow_enter",
    "event:/music/cue_alarm",
    "event:/ambience",
    "event:/explosions/blast",
    "event:/creatures/slime/notice_player",
    "event:/ambience/cave_drone",
    "event:/projectiles/kr_spark/create",
    "event:/explosion_small",
    "event:/explosion",
    "event:/props/dummy_target/create",
    "event:/props/dummy_target/destroy",
    "event:/props/dummy_target/damage/projectile",
    "event:/props/temple_lantern/hum",
    "event:/creatures/slime/create",
    "event:/creatures/slime/destroy",
    "event:/creatures/slime/damage/projectile",
    "event:/creatures/slime/damage/melee",
    "event:/player/air_whoosh",
    "event:/player/jetpack",
    "event:/player/suffocating",
    "event:/player/underwater",
    "event:/player/curse",
    "event:/player/footstep_rock",
    "event:/player/footstep_wood",
    "event:/player/jump_up",
    "event:/player/land",
    "event:/materials/liquid_splash_player",
    "event:/collision/rock",
    "event:/collision/wood",
    "event:/game_effect/teleport/tick",
};

// Command numbers for the tests that push straight into the ring instead of going through
// play_event or start_event. They must match what the host understands.
constexpr std::uint32_t kPlay = 1, kStart = 2, kSetPosition = 3, kQuit = 9;

// Runs a real host process per launch and judges it by two text files in the test's own folder:
// the trace of FMOD calls and the log of handled commands. The usual order is launch, send
// commands, wait for log lines, finish, then read the files, so that the host has written its last
// lines before they are compared.
class AudioClientTest : public ::testing::Test {
protected:
    // Runs before any launch, because the host takes both file paths from the environment it is
    // started with.
    void SetUp() override {
        ::setenv("KR_FMODTRACE", trace_path().c_str(), 1);
        ::setenv("KR_AUDIOLOG", log_path().c_str(), 1);
    }

    std::string trace_path() const { return dir.file("trace.txt"); }
    std::string log_path() const { return dir.file("audio.log"); }

    // Starts the host on the demo game and returns the line the client printed.
    std::string launch(const std::string& game = test::demo_game_folder()) {
        ::testing::internal::CaptureStdout();
        // The result goes into a member because this function returns the printed text, and
        // ASSERT_ macros work only in functions that return void. Tests therefore assert launched
        // themselves right after the call.
        launched = client.launch_host(game, test::relay_program());
        return ::testing::internal::GetCapturedStdout();
    }

    // Shuts the link down, which reaps the host; its exit code.
    int finish() {
        client.shutdown();
        // A missing exit code becomes -1, so a test that expects 0 fails in that case as well.
        return client.host_exit_code().value_or(-1);
    }

    // The limit only catches a real hang: a loaded machine may take its time.
    bool wait_for_log_lines(std::size_t count, int timeout_ms = 60000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            // Accepts more lines than asked for; tests that need the exact number compare the
            // log's contents after finish().
            if (read_lines(log_path()).size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The `count` trace lines from the first one equal to `first` on.
    std::vector<std::string> trace_from(const std::string& first, std::size_t count) {
        std::vector<std::string> trace = read_lines(trace_path());
        auto it = std::find(trace.begin(), trace.end(), first);
        // A first line that is not found gives an empty list, which then shows up as a plain
        // mismatch in the caller's comparison.
        if (it == trace.end()) return {};
        // Near the end of the trace fewer than count lines are left, and the copy stops there.
        std::vector<std::string> out(it, it + std::min<std::ptrdiff_t>(count, trace.end() - it));
        return out;
    }

    // Members are destroyed in reverse order, so the client goes before the folder that holds the
    // host's trace and log.
    test::TempDir dir;
    AudioClient client;
    bool launched = false;
};

// Checks a normal start from both sides: the client's message, state and event list while the host
// runs, then the host's FMOD calls after it has ended. The trace must show the system created,
// initialized, given its three banks in the order Master, Music, World, and released as the very
// last call.
TEST_F(AudioClientTest, StartUpPublishesTheDemoEventsInBankOrder) {
    EXPECT_EQ(launch(),
              "audio: the game's FMOD Studio is up (Made with FMOD Studio by Firelight Technologies Pty Ltd.)\n");
    ASSERT_TRUE(launched);
    EXPECT_TRUE(client.is_ready());
    EXPECT_EQ(client.event_paths(), kDemoEvents);
    // Both programs hold the block; its name is already gone.
    EXPECT_FALSE(test::shm_object_exists("kr_audio_" + std::to_string(::getpid())));
    EXPECT_EQ(finish(), 0);

    std::vector<std::string> trace = read_lines(trace_path());
    ASSERT_GE(trace.size(), 4u);
    EXPECT_EQ(trace[0], "FMOD_Studio_System_Create 131333 -> 0");
    EXPECT_EQ(trace[1], "FMOD_Studio_System_Initialize 512 0 0 null -> 0");
    std::string bank_folder = test::demo_game_folder() + "/data/audio/Desktop/";
    EXPECT_EQ(lines_starting(trace, "FMOD_Studio_System_LoadBankFile"),
              (std::vector<std::string>{"FMOD_Studio_System_LoadBankFile " + bank_folder + "Master.bank 0 -> 0",
                                        "FMOD_Studio_System_LoadBankFile " + bank_folder + "Music.bank 0 -> 0",
                                        "FMOD_Studio_System_LoadBankFile " + bank_folder + "World.bank 0 -> 0"}));
    EXPECT_EQ(trace.back(), "FMOD_Studio_System_Release -> 0");
}

// An engine killed before its host took the block's name leaves the object behind; a later engine that
// gets the same process id still starts its host.
TEST_F(AudioClientTest, ABlockLeftByAnEarlierProcessOfTheSameIdIsReplaced) {
    const std::string name = "kr_audio_" + std::to_string(static_cast<unsigned long>(::getpid()));
    {
        // The scope ends this object's life before the launch, and the assertion after it confirms
        // that the name outlives the object. Without that leftover name the test would prove
        // nothing.
        SharedMemory stale;
        ASSERT_TRUE(stale.create(name, 64));
    }
    ASSERT_TRUE(test::shm_object_exists(name));
    launch();
    ASSERT_TRUE(launched);
    EXPECT_TRUE(client.is_ready());
    EXPECT_FALSE(test::shm_object_exists(name));
    EXPECT_EQ(finish(), 0);
}

TEST_F(AudioClientTest, PlayMakesOneShotInstancesAndSetsOnlyUsefulVolumes) {
    launch();
    ASSERT_TRUE(launched);
    client.play_event("ui/item_equipped", 10, 20, 0.5f);
    client.play_event("event:/ui/inventory_open", -3.5f, 4, 1.0f);
    client.play_event("ui/inventory_close", 7, 8, 0.0f);
    client.play_event("nope/none", 3, 4, 1.0f);
    client.play_event("", 1, 1, 1.0f);
    // Four lines for five plays, since the empty path is not logged.
    ASSERT_TRUE(wait_for_log_lines(4));
    EXPECT_EQ(finish(), 0);

    // The twelve numbers after the instance are position, velocity, forward and up, three each.
    // The release straight after the start lets FMOD free the one-shot once it has finished
    // playing.
    EXPECT_EQ(trace_from("FMOD_Studio_System_GetEvent event:/ui/item_equipped -> 0", 6),
              (std::vector<std::string>{
                  "FMOD_Studio_System_GetEvent event:/ui/item_equipped -> 0",
                  "FMOD_Studio_EventDescription_CreateInstance event:/ui/item_equipped -> 0 #1",
                  "FMOD_Studio_EventInstance_Set3DAttributes #1 10 20 0 0 0 0 0 0 1 0 1 0 -> 0",
                  "FMOD_Studio_EventInstance_SetVolume #1 0.5 -> 0",
                  "FMOD_Studio_EventInstance_Start #1 -> 0",
                  "FMOD_Studio_EventInstance_Release #1 -> 0",
              }));
    EXPECT_EQ(trace_from("FMOD_Studio_System_GetEvent event:/ui/inventory_open -> 0", 5),
              (std::vector<std::string>{
                  "FMOD_Studio_System_GetEvent event:/ui/inventory_open -> 0",
                  "FMOD_Studio_EventDescription_CreateInstance event:/ui/inventory_open -> 0 #2",
                  "FMOD_Studio_EventInstance_Set3DAttributes #2 -3.5 4 0 0 0 0 0 0 1 0 1 0 -> 0",
                  "FMOD_Studio_EventInstance_Start #2 -> 0",
                  "FMOD_Studio_EventInstance_Release #2 -> 0",
              }));
    // Index 3 is where SetVolume would stand if volume 0 were passed on; finding Start there shows
    // that it was left out.
    EXPECT_EQ(trace_from("FMOD_Studio_System_GetEvent event:/ui/inventory_close -> 0", 5)[3],
              "FMOD_Studio_EventInstance_Start #3 -> 0");
    std::vector<std::string> trace = read_lines(trace_path());
    EXPECT_EQ(lines_starting(trace, "FMOD_Studio_EventInstance_SetVolume").size(), 1u);
    EXPECT_EQ(lines_starting(trace, "FMOD_Studio_EventDescription_CreateInstance").size(), 3u);
    // The log prints whole numbers, so -3.5 appears as -4 here while the trace keeps the exact
    // value.
    EXPECT_EQ(read_lines(log_path()),
              (std::vector<std::string>{"play event:/ui/item_equipped (10, 20)",
                                        "play event:/ui/inventory_open (-4, 4)",
                                        "play event:/ui/inventory_close (7, 8)", "MISSING event:/nope/none (3, 4)"}));
}

// Only the full prefix "event:/" is recognised: a bare "event:" gets the prefix put before it and
// becomes "event:/event:". Unknown events serve well here, because the MISSING line shows the path
// exactly as the host received it.
TEST_F(AudioClientTest, EventPrefixAndTextLength) {
    launch();
    ASSERT_TRUE(launched);
    client.play_event("event:/", 0, 0, 1);
    client.play_event("event:", 0, 0, 1);
    // Long enough to be cut in both forms. The result is the same 7 + 112 = 119 characters with or
    // without the prefix given, so the limit applies to the text after the prefix is added.
    std::string long_path(130, 'w');
    client.play_event(long_path, 0, 0, 1);
    client.play_event("event:/" + long_path, 0, 0, 1);
    ASSERT_TRUE(wait_for_log_lines(4));
    EXPECT_EQ(finish(), 0);
    std::string cut = "event:/" + long_path.substr(0, 112);
    EXPECT_EQ(read_lines(log_path()),
              (std::vector<std::string>{"MISSING event:/ (0, 0)", "MISSING event:/event: (0, 0)",
                                        "MISSING " + cut + " (0, 0)", "MISSING " + cut + " (0, 0)"}));
}

// Follows three tracked starts: one that ends by itself, one of an unknown event and one that
// loops until it is stopped. Ids are handed out in sequence even for the unknown event, because
// the client does not wait for the host's answer.
TEST_F(AudioClientTest, TrackedInstancesPlayUntilTheyEnd) {
    launch();
    ASSERT_TRUE(launched);
    std::int32_t short_id = client.start_event("ui/item_equipped", 1, 2, 1.0f);
    EXPECT_EQ(short_id, 1);
    EXPECT_TRUE(client.is_event_playing(short_id));
    std::int32_t unknown_id = client.start_event("nope/none", 0, 0, 1.0f);
    EXPECT_EQ(unknown_id, 2);
    std::int32_t loop_id = client.start_event("ambience/cave_drone", 5, 5, 0.8f);
    EXPECT_EQ(loop_id, 3);

    EXPECT_TRUE(eventually([&] { return !client.is_event_playing(short_id); }));
    // The host never had an instance for the unknown event: the flag stays as the engine set it.
    EXPECT_TRUE(client.is_event_playing(unknown_id));
    EXPECT_TRUE(client.is_event_playing(loop_id));
    // 0 is what a refused start returns, so it must never count as playing; negative ids are
    // treated alike.
    EXPECT_FALSE(client.is_event_playing(0));
    EXPECT_FALSE(client.is_event_playing(-3));

    client.set_event_position(loop_id, 8, 9);
    client.set_event_parameter(loop_id, "depth", 0.25f);
    client.set_event_volume(loop_id, 0.5f);
    client.set_listener(1, 2, 3);
    // With false the trace shows stop mode 0, FMOD's stop that allows a fade-out, so the instance
    // may play on for a moment and the next check has to poll.
    client.stop_event(loop_id, false);
    EXPECT_TRUE(eventually([&] { return !client.is_event_playing(loop_id); }));
    EXPECT_EQ(finish(), 0);

    // The loop has id 3 but is instance #2, because the unknown event created none. Moving it from
    // (5, 5) to (8, 9) also sets the velocity to the difference, (3, 4).
    EXPECT_EQ(trace_from("FMOD_Studio_EventInstance_Set3DAttributes #2 8 9 0 3 4 0 0 0 1 0 1 0 -> 0", 6),
              (std::vector<std::string>{
                  "FMOD_Studio_EventInstance_Set3DAttributes #2 8 9 0 3 4 0 0 0 1 0 1 0 -> 0",
                  "FMOD_Studio_EventInstance_SetParameterByName #2 depth 0.25 0 -> 0",
                  "FMOD_Studio_EventInstance_SetVolume #2 0.5 -> 0",
                  "FMOD_Studio_System_SetListenerAttributes 0 1 2 3 0 0 0 0 0 1 0 1 0 at 1 2 3 -> 0",
                  "FMOD_Studio_EventInstance_Stop #2 0 -> 0",
                  "FMOD_Studio_EventInstance_Release #2 -> 0",
              }));
    std::vector<std::string> trace = read_lines(trace_path());
    // The ended short instance was released by the host's check, once.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "FMOD_Studio_EventInstance_Release #1 -> 0"), 1);
    // The start volume 0.8 is set once, apart from the later change to 0.5.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "FMOD_Studio_EventInstance_SetVolume #2 0.8 -> 0"), 1);
}

// Ids 4096 and 8192 share a slot, which the second start shows by stopping instance #1. Pushing
// raw commands chooses the ids directly; start_event counts up from 1 and would need thousands of
// calls to get there.
TEST_F(AudioClientTest, StartInAnOccupiedSlotFadesTheOldInstanceOut) {
    launch();
    ASSERT_TRUE(launched);
    ASSERT_TRUE(client.push_command(kStart, 4096, 1, 1, 1, "event:/ambience/cave_drone"));
    ASSERT_TRUE(client.push_command(kStart, 8192, 2, 2, 1, "event:/ambience/cave_drone"));
    ASSERT_TRUE(client.push_command(kSetPosition, 8192, 5, 2, 0, ""));
    // Only the two starts are logged. The position change leaves no log line, so its effect is
    // checked in the trace after the host has finished.
    ASSERT_TRUE(wait_for_log_lines(2));
    EXPECT_EQ(finish(), 0);
    // The new instance starts before the old one is stopped and released. The last line belongs to
    // #2, which proves that the slot now holds the new instance: moving from x = 2 to x = 5 gives
    // velocity 3.
    EXPECT_EQ(trace_from("FMOD_Studio_EventDescription_CreateInstance event:/ambience/cave_drone -> 0 #2", 6),
              (std::vector<std::string>{
                  "FMOD_Studio_EventDescription_CreateInstance event:/ambience/cave_drone -> 0 #2",
                  "FMOD_Studio_EventInstance_Set3DAttributes #2 2 2 0 0 0 0 0 0 1 0 1 0 -> 0",
                  "FMOD_Studio_EventInstance_Start #2 -> 0",
                  "FMOD_Studio_EventInstance_Stop #1 0 -> 0",
                  "FMOD_Studio_EventInstance_Release #1 -> 0",
                  "FMOD_Studio_EventInstance_Set3DAttributes #2 5 2 0 3 0 0 0 0 1 0 1 0 -> 0",
              }));
}

// Freezes the host so that nothing leaves the ring, which then takes exactly 1024 commands and
// refuses the next. After the host resumes, the accepted ones must come out complete and in order.
TEST_F(AudioClientTest, StoppedHostFillsTheRingThenCatchesUpInOrder) {
    launch();
    ASSERT_TRUE(launched);
    pid_t host = client.host_process_id();
    ASSERT_EQ(::kill(host, SIGSTOP), 0);
    // kill returns before the stop has surely taken effect. Without this wait the host could still
    // drain some commands, and the push after the 1024th would be accepted.
    ASSERT_TRUE(test::wait_stopped(host, 60000));
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(client.push_command(kPlay, 0, static_cast<float>(i), 0, 1, "event:/ui/item_equipped")) << i;
    EXPECT_FALSE(client.push_command(kPlay, 0, 1024, 0, 1, "event:/ui/item_equipped"));
    ASSERT_EQ(::kill(host, SIGCONT), 0);
    ASSERT_TRUE(wait_for_log_lines(1024));
    EXPECT_EQ(finish(), 0);

    std::vector<std::string> log = read_lines(log_path());
    ASSERT_EQ(log.size(), 1024u);
    // The x coordinate carries the push number, so a lost, repeated or swapped command shows up at
    // its own position.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(log[static_cast<std::size_t>(i)], "play event:/ui/item_equipped (" + std::to_string(i) + ", 0)");
}

// Uses up the whole id range against a frozen host. The ring takes the first 1024 starts and the
// rest return 0, yet each refused call still consumes its id, so the start after 4095999 calls
// gets id 1 again.
TEST_F(AudioClientTest, IdsWrapAndRefusedStartsStillUseTheirIds) {
    launch();
    ASSERT_TRUE(launched);
    pid_t host = client.host_process_id();
    ASSERT_EQ(::kill(host, SIGSTOP), 0);
    ASSERT_TRUE(test::wait_stopped(host, 60000));
    int accepted = 0;
    for (int i = 1; i <= 4095999; ++i) {
        std::int32_t id = client.start_event("event:/ui/item_equipped", 0, 0, 1);
        if (id != 0) {
            // An accepted start must carry the number of its call, which ties the id sequence to
            // the calls made.
            ASSERT_EQ(id, i);
            ++accepted;
        }
    }
    EXPECT_EQ(accepted, 1024);
    ASSERT_EQ(::kill(host, SIGCONT), 0);
    // Refused starts never reached the ring, so the log grows by the accepted ones only.
    ASSERT_TRUE(wait_for_log_lines(1024));
    // The ring is drained, so this start is taken, with the id after the wrap.
    EXPECT_EQ(client.start_event("event:/ui/item_equipped", 0, 0, 1), 1);
    EXPECT_EQ(finish(), 0);
    // 1024 starts from the full ring plus the one after the wrap.
    EXPECT_EQ(lines_starting(read_lines(log_path()), "start").size(), 1025u);
}

// Holds the host still while three commands queue up, so that it meets them in a single drain. The
// play behind the quit must still be carried out, and the unknown command 77 is passed over
// without a log line.
TEST_F(AudioClientTest, QuitFinishesTheDrainItCameIn) {
    launch();
    ASSERT_TRUE(launched);
    pid_t host = client.host_process_id();
    ASSERT_EQ(::kill(host, SIGSTOP), 0);
    ASSERT_TRUE(test::wait_stopped(host, 60000));
    ASSERT_TRUE(client.push_command(kQuit, 0, 0, 0, 0, ""));
    ASSERT_TRUE(client.push_command(kPlay, 0, 1, 2, 1, "event:/ui/inventory_open"));
    ASSERT_TRUE(client.push_command(77, 0, 0, 0, 0, "junk"));
    ASSERT_EQ(::kill(host, SIGCONT), 0);
    // The host has to end with code 0 before shutdown is called, which shows that the queued quit
    // ended it and not the client.
    EXPECT_EQ(test::wait_child(host, 60000), 0);
    EXPECT_EQ(read_lines(log_path()), std::vector<std::string>{"play event:/ui/inventory_open (1, 2)"});
    client.shutdown();
}

TEST_F(AudioClientTest, ListAndDescribeFiles) {
    ::setenv("KR_AUDIO_LIST", dir.file("list.txt").c_str(), 1);
    ::setenv("KR_AUDIO_DESCRIBE", "event:/explosions/blast;;event:/ambience/cave_drone;event:/nope", 1);
    ::setenv("KR_AUDIO_DESCRIBE_OUT", dir.file("describe.txt").c_str(), 1);
    // The variables above must be set by now, since the host reads them from the environment it
    // starts with.
    launch();
    ASSERT_TRUE(launched);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(read_lines(dir.file("list.txt")), kDemoEvents);
    // The entries are described in the order asked for. The empty one between the two semicolons
    // is not skipped but reported as an event with no name, and an unknown path gives a missing
    // line as well.
    EXPECT_EQ(read_lines(dir.file("describe.txt")), (std::vector<std::string>{
                                                        "event:/explosions/blast: 1 parameters",
                                                        "  size [0 .. 100] default 10 type 0 flags 0",
                                                        ": missing",
                                                        "event:/ambience/cave_drone: 1 parameters",
                                                        "  depth [0 .. 1] default 0 type 0 flags 32",
                                                        "    label 0: shallow",
                                                        "    label 1: deep",
                                                        "event:/nope: missing",
                                                    }));
}

// Names a program that does not exist in the fresh folder. The client must then say so and refuse
// later calls with harmless answers: 0 for an id or a process id, false for a push, and an empty
// event list. Calling shutdown must still work.
TEST_F(AudioClientTest, WithoutAHostEverythingIsRefused) {
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(client.launch_host(test::demo_game_folder(), dir.file("sound_relay")));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "audio: " + dir.file("sound_relay") + " not found, no sound\n");
    EXPECT_FALSE(client.is_ready());
    EXPECT_TRUE(client.event_paths().empty());
    EXPECT_EQ(client.start_event("ui/item_equipped", 0, 0, 1), 0);
    EXPECT_FALSE(client.push_command(kPlay, 0, 0, 0, 1, "event:/ui/item_equipped"));
    EXPECT_EQ(client.host_process_id(), 0);
    client.shutdown();
}

TEST_F(AudioClientTest, HostThatGivesUpLeavesNoBlockBehind) {
    // One way for a host to fail: the program to run, whether the game folder holds the FMOD
    // libraries, and the line the client must print.
    struct Case {
        std::string program;
        bool libraries;
        std::string line;
    };
    // A host that ends without a word, and one that reports why it gave up.
    test::TempDir empty_game;
    // The false leaves the libraries out, which makes the real host give up with a reason;
    // /bin/true ends at once without giving one.
    test::make_game_folder(empty_game.path(), false, {});
    for (const Case& c : std::vector<Case>{
             {"/bin/true", true, "audio: no sound (the host gave up)\n"},
             {test::relay_program(), false,
              "audio: no sound (fmod.dll / fmodstudio.dll not found in the Kerva folder)\n"},
         }) {
        // A new client for each case, so that no state of the first failed launch reaches the
        // second.
        AudioClient local;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(local.launch_host(c.libraries ? test::demo_game_folder() : empty_game.path(), c.program));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
        EXPECT_FALSE(local.is_ready());
        EXPECT_EQ(local.start_event("ui/item_equipped", 0, 0, 1), 0);
        // The host never got far enough to be ready, so this shows that the block's name is
        // removed on the failure path too.
        EXPECT_FALSE(test::shm_object_exists("kr_audio_" + std::to_string(::getpid())));
        // The client saw the host end during its wait (and reaped it).
        EXPECT_TRUE(test::wait_gone(local.host_process_id(), 0)) << c.program;
        local.shutdown();
    }
}

// Bank files that cannot be loaded do not stop the start: the host still comes up, publishes no
// events and logs each play as missing.
TEST_F(AudioClientTest, BanksThatDoNotLoadGiveAnEmptyListAndMissingPlays) {
    test::TempDir game;
    test::make_game_folder(game.path(), true, {{"broken.bank", "not a bank\n"}, {"empty.BANK", ""}});
    launch(game.path());
    ASSERT_TRUE(launched);
    EXPECT_TRUE(client.event_paths().empty());
    client.play_event("ui/item_equipped", 1, 2, 1);
    ASSERT_TRUE(wait_for_log_lines(1));
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(read_lines(log_path()), std::vector<std::string>{"MISSING event:/ui/item_equipped (1, 2)"});
    // Both files were tried, so the extension is matched without regard to case and one failed
    // bank does not end the loading.
    EXPECT_EQ(lines_starting(read_lines(trace_path()), "FMOD_Studio_System_LoadBankFile").size(), 2u);
}

}  // namespace
}  // namespace kr
