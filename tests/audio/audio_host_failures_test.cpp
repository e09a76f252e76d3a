// A host that hangs, dies or is given a bad engine id: the engine goes silent
// with one line, and no host process is left running or unreaped.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "audio/audio_client.h"
#include "audio/audio_ring.h"
#include "audio_test_support.h"
#include "platform/shared_memory.h"
#include "scratch_folder.h"

namespace kr {
namespace {

constexpr std::uint32_t kPlay = 1;

// The host was reaped by the client (not by us) and is gone.
void expect_reaped(pid_t host) {
    ASSERT_GT(host, 0);
    errno = 0;
    EXPECT_EQ(::waitpid(host, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(test::wait_gone(host, 0));
}

// Every sound call is refused and says nothing more.
void expect_silent(AudioClient& client) {
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(client.is_ready());
    EXPECT_TRUE(client.event_paths().empty());
    EXPECT_FALSE(client.push_command(kPlay, 0, 1, 2, 1, "event:/ui/item_equipped"));
    EXPECT_EQ(client.start_event("ambience/cave_drone", 1, 2, 1), 0);
    EXPECT_FALSE(client.is_event_playing(1));
    client.shutdown();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(AudioHostFailures, HungHostIsKilledAfterTheWait) {
    test::ScratchFolder dir("kr_audio_hung");
    std::string program = (dir / "hangs").string();
    test::write_file(program, "#!/bin/sh\nexec sleep 120\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);

    AudioClient client;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(client.launch_host(test::demo_game_folder(), program));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "audio: no sound (the host gave up)\n");
    expect_reaped(client.host_process_id());
    EXPECT_EQ(client.host_exit_code(), 128 + SIGKILL);
    EXPECT_FALSE(test::shm_object_exists("kr_audio_" + std::to_string(::getpid())));
    expect_silent(client);
}

TEST(AudioHostFailures, HostKilledOnceUpIsNoticedAndReaped) {
    AudioClient client;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(client.launch_host(test::demo_game_folder(), test::relay_program()));
    ::testing::internal::GetCapturedStdout();
    pid_t host = client.host_process_id();
    ASSERT_EQ(::kill(host, SIGKILL), 0);

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(test::eventually([&] { return !client.is_ready(); }));
    EXPECT_FALSE(client.push_command(kPlay, 0, 1, 2, 1, "event:/ui/item_equipped"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "audio: the host ended, no sound\n");
    expect_reaped(host);
    EXPECT_EQ(client.host_exit_code(), 128 + SIGKILL);
    expect_silent(client);
}

TEST(AudioHostFailures, NoHostOutlivesItsClient) {
    // A host that cannot take the Quit (stopped here) is killed and reaped by
    // shutdown; a client that is never shut down kills and reaps its host as it goes.
    for (bool shut_down : {true, false}) {
        SCOPED_TRACE(shut_down ? "stopped, then shut down" : "never shut down");
        pid_t host = 0;
        {
            AudioClient client;
            ::testing::internal::CaptureStdout();
            ASSERT_TRUE(client.launch_host(test::demo_game_folder(), test::relay_program()));
            host = client.host_process_id();
            if (shut_down) {
                ASSERT_EQ(::kill(host, SIGSTOP), 0);
                ASSERT_TRUE(test::wait_stopped(host, 60000));
                client.shutdown();
                EXPECT_EQ(client.host_exit_code(), 128 + SIGKILL);
            }
            ::testing::internal::GetCapturedStdout();
        }
        expect_reaped(host);
    }
}

TEST(AudioHostFailures, MalformedEngineIdIsRefusedAtStart) {
    std::string name = "kr_audio_ids_" + std::to_string(::getpid());
    SharedMemory block;
    ASSERT_TRUE(block.create(name, kAudioBlockSize));
    ASSERT_TRUE(block.map(kAudioBlockSize));
    auto& b = *static_cast<AudioBlock*>(block.view());
    audio_block_init(b);
    for (const std::string id : {"", "abc", "12x", "-1", "+12", " 12", "0", "0x10", "99999999999"}) {
        SCOPED_TRACE("engine id '" + id + "'");
        // Taken, such an id left the host serving the block until a Quit.
        EXPECT_EQ(test::run_relay({test::demo_game_folder(), name, id}), 2);
        EXPECT_EQ(audio_status(b), AudioStatus::Starting);
        EXPECT_TRUE(test::shm_object_exists(name));
    }
    block.unlink_name();
}

}  // namespace
}  // namespace kr
