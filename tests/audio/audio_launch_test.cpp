#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "audio/audio_launch.h"

namespace kr {
namespace {

TEST(AudioLaunch, GameFolderIsTheArchiveFolderOrItsParentWhenNamedData) {
    EXPECT_EQ(audio_game_folder("/games/kerva/data/data.wak"), "/games/kerva");
    EXPECT_EQ(audio_game_folder("/games/kerva/data.wak"), "/games/kerva");
    EXPECT_EQ(audio_game_folder("/games/database/data.wak"), "/games/database");
    EXPECT_EQ(audio_game_folder("/games/kerva/./data/../data/data.wak"), "/games/kerva");
    std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(audio_game_folder("data/data.wak"), cwd);
    EXPECT_EQ(audio_game_folder("data.wak"), cwd);
}

TEST(AudioLaunch, SwitchesDecideWhetherTheHostStarts) {
    struct Case {
        const char* noaudio;
        const char* audio;
        bool automated;
        bool wanted;
    };
    for (const Case& c : {Case{nullptr, nullptr, false, true}, Case{nullptr, nullptr, true, false},
                          Case{nullptr, "1", true, true}, Case{"1", nullptr, false, false},
                          Case{"1", "1", true, false}}) {
        auto set = [](const char* name, const char* value) {
            if (value != nullptr)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        };
        set("KR_NOAUDIO", c.noaudio);
        set("KR_AUDIO", c.audio);
        EXPECT_EQ(audio_host_wanted(c.automated), c.wanted) << (c.noaudio != nullptr) << (c.audio != nullptr)
                                                            << c.automated;
    }
}

TEST(AudioLaunch, HostProgramLiesBesideTheRunningProgram) {
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(audio_host_program(), (self.parent_path() / "sound_relay").string());
}

}  // namespace
}  // namespace kr
