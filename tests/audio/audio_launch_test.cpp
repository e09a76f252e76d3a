/*
 * Checks the two decisions made before a sound host is launched: whether one is wanted, and which
 * program to run.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/audio_launch.h"
#include "audio/audio_switches.h"
#include "switch_guard.h"

namespace kr {
namespace {

TEST(AudioLaunch, SwitchesDecideWhetherTheHostStarts) {
    struct Case {
        bool noaudio;
        bool audio;
        bool automated;
        bool wanted;
    };
    // no_audio wins over everything; an automated run is silent unless audio asks for sound, so
    // {false, true, true} wants a host.
    for (const Case& c :
         {Case{false, false, false, true}, Case{false, false, true, false}, Case{false, true, true, true},
          Case{true, false, false, false}, Case{true, true, true, false}}) {
        test::SwitchGuard noaudio(audio_switches().no_audio, c.noaudio);
        test::SwitchGuard audio(audio_switches().audio, c.audio);
        EXPECT_EQ(audio_host_wanted(c.automated), c.wanted) << c.noaudio << c.audio << c.automated;
    }
}

TEST(AudioLaunch, HostProgramLiesBesideTheRunningProgram) {
    // The link names the running binary itself, so the expected folder does not depend on the
    // working directory.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(audio_host_program(), (self.parent_path() / "sound_relay").string());
}

}  // namespace
}  // namespace kr
