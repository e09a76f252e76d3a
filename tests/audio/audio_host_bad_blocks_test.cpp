// sound_relay on blocks that no engine of ours hands it, and the engine's client
// with hosts that are missing, refuse to start or die: the host always ends with
// its code, never by a signal or a hang, and the engine always goes on without
// sound.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_client.h"
#include "audio/audio_ring.h"
#include "audio_test_support.h"
#include "platform/shared_memory.h"

namespace kr {
namespace {

constexpr std::uint32_t kPlay = 1, kStart = 2, kSetParameter = 4, kStopNow = 6, kQuit = 9;

void queue(AudioBlock& b, std::uint32_t type, std::int32_t id = 0, std::string_view text = {}) {
    ASSERT_TRUE(audio_ring_push(b, type, id, 0, 0, 0, 0.5f, text));
}

// Fills the text of the record queued last to its end, without a NUL.
void unterminate_last(AudioBlock& b, char fill) {
    std::memset(b.commands[(b.write_count - 1) % kAudioRingSize].text, fill, kAudioCommandTextSize);
}

struct BlockCase {
    const char* what;
    std::size_t size;                           // of the shared object; a short one holds the magic alone
    std::function<void(AudioBlock&)> scribble;  // on a stamped block of full size
    bool once_ready;                            // scribble when the host is up instead of before it starts
    int exit_code;
    std::string error_text = {};         // with exit 5
    std::vector<std::string> log = {};   // the host's play log
    std::string trace_line_prefix = {};  // the library's call trace holds a line that begins so
};

TEST(AudioHostBadBlocks, HostEndsWithItsDocumentedCode) {
    const std::string a119(119, 'a'), d119(119, 'd');
    const std::vector<BlockCase> cases = {
        {"magic in the wrong byte order", kAudioBlockSize, [](AudioBlock& b) { std::memcpy(b.magic, "UARK", 4); },
         false, 4},
        {"no magic", kAudioBlockSize, [](AudioBlock& b) { std::memset(b.magic, 0, 4); }, false, 4},
        {"empty object", 0, nullptr, false, 4},
        {"magic alone", 4, nullptr, false, 4},
        {"one byte short", kAudioBlockSize - 1, nullptr, false, 4},
        {"counts past the ring", kAudioBlockSize,
         [](AudioBlock& b) {
             queue(b, kPlay, 0, "event:/ui/item_equipped");
             b.write_count = 1025;
         },
         false, 5, "broken command ring (write count 1025, read count 0)"},
        {"read count ahead of the write count", kAudioBlockSize,
         [](AudioBlock& b) {
             queue(b, kPlay, 0, "event:/ui/item_equipped");
             b.read_count = 2;
         },
         false, 5, "broken command ring (write count 1, read count 2)"},
        {"write count far ahead once the host is up", kAudioBlockSize,
         [](AudioBlock& b) { b.write_count += 0x80000000u; }, true, 5,
         "broken command ring (write count 2147483648, read count 0)"},
        {"a full ring is served",
         kAudioBlockSize,
         [](AudioBlock& b) {
             for (std::uint32_t i = 1; i < kAudioRingSize; ++i) queue(b, kPlay, 0, "event:/none");
             queue(b, kQuit);
         },
         false,
         0,
         {},
         std::vector<std::string>(kAudioRingSize - 1, "MISSING event:/none (0, 0)")},
        {"unterminated texts",
         kAudioBlockSize,
         [](AudioBlock& b) {
             queue(b, kStart, 7, "event:/ambience/cave_drone");
             queue(b, kSetParameter, 7);
             unterminate_last(b, 'd');
             queue(b, kPlay);
             unterminate_last(b, 'a');
             queue(b, kQuit);
         },
         false,
         0,
         {},
         {"start event:/ambience/cave_drone (0, 0)", "MISSING " + a119 + " (0, 0)"},
         "FMOD_Studio_EventInstance_SetParameterByName #1 " + d119 + " 0.5 0 -> "},
        {"unknown types and the most negative id",
         kAudioBlockSize,
         [](AudioBlock& b) {
             for (std::uint32_t type : {0u, 11u, 0xffffffffu}) queue(b, type, INT_MIN, "event:/ui/item_equipped");
             queue(b, kStart, INT_MIN, "event:/ambience/cave_drone");
             queue(b, kStopNow, INT_MIN);
             queue(b, kQuit);
         },
         false,
         0,
         {},
         {"start event:/ambience/cave_drone (0, 0)"},
         "FMOD_Studio_EventInstance_Stop #1 1 -> "},
    };
    const std::string engine = std::to_string(::getpid());
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        std::string name = "kr_audio_bad_" + engine;
        SharedMemory shm;
        ASSERT_TRUE(shm.create(name, c.size));
        AudioBlock* block = nullptr;
        std::vector<unsigned char> before;
        if (c.size >= sizeof kAudioMagic) {
            ASSERT_TRUE(shm.map(c.size));
            auto* bytes = static_cast<unsigned char*>(shm.view());
            if (c.size == kAudioBlockSize) {
                block = static_cast<AudioBlock*>(shm.view());
                audio_block_init(*block);
                if (!c.once_ready) c.scribble(*block);
            } else {
                std::memcpy(bytes, kAudioMagic, sizeof kAudioMagic);
            }
            before.assign(bytes, bytes + c.size);
        }

        pid_t host = test::spawn_relay({test::demo_game_folder(), name, engine},
                                       {"KR_AUDIOLOG=" + dir.file("log"), "KR_FMODTRACE=" + dir.file("trace")});
        if (c.once_ready) {
            EXPECT_TRUE(test::eventually([&] { return audio_status(*block) == AudioStatus::Ready; }));
            c.scribble(*block);
        }
        EXPECT_EQ(test::wait_child(host, 60000), c.exit_code);

        if (c.exit_code == 4) {
            // Refused without a touch: the name is still there and every byte as it was.
            EXPECT_TRUE(test::shm_object_exists(name));
            if (!before.empty()) {
                EXPECT_TRUE(std::equal(before.begin(), before.end(), static_cast<unsigned char*>(shm.view())));
            }
        } else {
            EXPECT_FALSE(test::shm_object_exists(name));
            EXPECT_EQ(audio_status(*block), c.exit_code == 5 ? AudioStatus::Failed : AudioStatus::Ready);
            EXPECT_EQ(audio_error_text(*block), c.error_text);
        }
        EXPECT_EQ(test::read_lines(dir.file("log")), c.log);
        if (!c.trace_line_prefix.empty()) {
            EXPECT_EQ(test::lines_starting(test::read_lines(dir.file("trace")), c.trace_line_prefix).size(), 1u);
        }
        shm.unlink_name();
    }
}

struct EngineCase {
    const char* what;
    std::string program;  // the host program handed to the client
    bool kill_once_up;
    std::string line;  // what the client prints
    int accepted;      // commands the ring takes afterwards
};

// Writes an executable shell script.
std::string write_script(const test::TempDir& dir, const std::string& name, const std::string& body) {
    std::string path = dir.file(name);
    test::write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(AudioHostBadBlocks, EngineGoesOnWithoutSound) {
    test::TempDir dir;
    std::string not_executable = dir.file("not_executable");
    test::write_file(not_executable, "#!/bin/sh\nexit 0\n");
    // A host that gives up with a failure text that fills its field and has no NUL.
    std::string long_failure = write_script(dir, "long_failure",
                                            "head -c 256 /dev/zero | tr '\\0' e |"
                                            " dd of=/dev/shm/$2 bs=1 seek=4112 conv=notrunc status=none\n"
                                            "printf '\\377\\377\\377\\377' |"
                                            " dd of=/dev/shm/$2 bs=4 seek=1 conv=notrunc status=none\n"
                                            "exit 5\n");
    const std::vector<EngineCase> cases = {
        {"host missing", dir.file("absent"), false, "audio: " + dir.file("absent") + " not found, no sound\n", 0},
        {"host cannot be run", not_executable, false, "audio: the host did not start, no sound\n", 0},
        {"host killed while starting", write_script(dir, "killed", "kill -KILL $$\n"), false,
         "audio: no sound (the host gave up)\n", 0},
        {"host gives up with a text without its NUL", long_failure, false,
         "audio: no sound (" + std::string(256, 'e') + ")\n", 0},
        {"host killed once up", test::relay_program(), true,
         "audio: the game's FMOD Studio is up (Made with FMOD Studio by Firelight Technologies Pty Ltd.)\n", 0},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.what);
        AudioClient client;
        ::testing::internal::CaptureStdout();
        client.launch_host(test::demo_game_folder(), c.program);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
        pid_t host = client.host_process_id();
        if (c.kill_once_up) {
            ASSERT_EQ(::kill(host, SIGKILL), 0);
            EXPECT_EQ(test::wait_child(host, 60000), 128 + SIGKILL);
        }

        // Two rings' worth of starts: none waits, and once the ring is full (or
        // from the start) each is dropped, as is every other call after them.
        int accepted = 0;
        for (std::uint32_t i = 0; i < 2 * kAudioRingSize; ++i)
            if (client.start_event("ambience/cave_drone", 1, 2, 1) != 0) ++accepted;
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_FALSE(client.push_command(kPlay, 0, 1, 2, 1, "event:/ui/item_equipped"));
        client.play_event("ui/item_equipped", 1, 2, 1);
        client.set_event_position(1, 3, 4);
        client.set_event_parameter(1, "depth", 0.5f);
        client.stop_event(1, true);
        client.set_listener(5, 6, 7);
        EXPECT_EQ(client.is_event_playing(1), accepted > 0);
        client.shutdown();
        EXPECT_FALSE(test::shm_object_exists("kr_audio_" + std::to_string(::getpid())));
        if (host != 0) {
            EXPECT_TRUE(test::wait_gone(host, 60000));
        }
    }
}

}  // namespace
}  // namespace kr
