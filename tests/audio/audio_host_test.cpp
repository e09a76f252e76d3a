// sound_relay run on its own against blocks made by the test.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "audio/audio_client.h"
#include "audio/audio_ring.h"
#include "audio_test_support.h"
#include "platform/shared_memory.h"

namespace kr {
namespace {

std::string own_pid() { return std::to_string(::getpid()); }

TEST(AudioHost, TooFewArgumentsExit2) {
    EXPECT_EQ(test::run_relay({}), 2);
    EXPECT_EQ(test::run_relay({"a", "b"}), 2);
}

TEST(AudioHost, BlockThatCannotBeOpenedExit3) {
    // Three names that yield no block: one that was not created, one that holds a slash, and an
    // empty one. With nothing mapped, the exit code is all the test can look at.
    EXPECT_EQ(test::run_relay({test::demo_game_folder(), "kr_audio_absent_" + own_pid(), own_pid()}), 3);
    EXPECT_EQ(test::run_relay({test::demo_game_folder(), "../kr_audio_x", own_pid()}), 3);
    EXPECT_EQ(test::run_relay({test::demo_game_folder(), "", own_pid()}), 3);
}

TEST(AudioHost, StartUpFailuresAreReportedInTheBlock) {
    test::TempDir empty_game;
    test::make_game_folder(empty_game.path(), false, {});
    test::TempDir no_banks;
    test::make_game_folder(no_banks.path(), true, {});
    test::TempDir partial;
    // The bank file gets this folder past the "no banks" failure, and the two links then pair the
    // demo folder's libfmod.so with a Studio library that lacks a function.
    test::make_game_folder(partial.path(), false, {{"a.bank", "kerva-standin-bank 1\n"}});
    std::filesystem::create_symlink(test::demo_game_folder() + "/libfmod.so", partial.file("libfmod.so"));
    std::filesystem::create_symlink(KR_TEST_PARTIAL_STUDIO, partial.file("libfmodstudio.so"));
    const std::map<std::string, std::string> texts = {
        {empty_game.path(), "fmod.dll / fmodstudio.dll not found in the Kerva folder"},
        {no_banks.path(), "no banks in data/audio/Desktop"},
        {partial.path(), "missing FMOD_Studio_System_GetEvent"}};
    for (const auto& [game, text] : texts) {
        SCOPED_TRACE(text);
        std::string name = "kr_audio_test_" + own_pid();
        SharedMemory block;
        ASSERT_TRUE(block.create(name, kAudioBlockSize));
        ASSERT_TRUE(block.map(kAudioBlockSize));
        auto& b = *static_cast<AudioBlock*>(block.view());
        audio_block_init(b);
        EXPECT_EQ(test::run_relay({game, name, own_pid()}), 5);
        // The host has removed the name, yet this process's mapping outlives the unlink, so the
        // status and text can still be read below.
        EXPECT_FALSE(test::shm_object_exists(name));
        EXPECT_EQ(audio_status(b), AudioStatus::Failed);
        EXPECT_EQ(audio_error_text(b), text);
    }
}

TEST(AudioHost, EndsWhenTheEngineIsKilled) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // The child plays the engine, so it can be killed without ending the test run; the host is
    // then this process's grandchild.
    pid_t engine = ::fork();
    ASSERT_GE(engine, 0);
    if (engine == 0) {
        ::close(pipe_fds[0]);
        AudioClient client;
        client.launch_host(test::demo_game_folder(), test::relay_program());
        // A launch that failed is sent as 0, which the parent's check for a positive pid turns
        // into a test failure.
        pid_t host = client.is_ready() ? client.host_process_id() : 0;
        // _exit leaves the forked copy without running the test program's exit handlers. After a
        // good write the child stays in pause, so the client's destructor does not run and the
        // host has to notice the death by itself.
        if (::write(pipe_fds[1], &host, sizeof host) != sizeof host) ::_exit(1);
        while (true) ::pause();
    }
    ::close(pipe_fds[1]);
    pid_t host = 0;
    ssize_t got = ::read(pipe_fds[0], &host, sizeof host);
    ::close(pipe_fds[0]);
    // The engine is killed and reaped before the pipe result is checked, so a failed check cannot
    // leave it paused forever.
    ASSERT_EQ(::kill(engine, SIGKILL), 0);
    ASSERT_EQ(::waitpid(engine, nullptr, 0), engine);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof host));
    ASSERT_GT(host, 0);
    EXPECT_TRUE(test::wait_gone(host, 60000));
    // The block is named after the pid of the process that launched the host, here the child.
    EXPECT_FALSE(test::shm_object_exists("kr_audio_" + std::to_string(engine)));
}

}  // namespace
}  // namespace kr
