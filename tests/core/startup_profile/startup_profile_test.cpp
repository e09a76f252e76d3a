/*
 * Checks what start-up reads from a player's save folder and how that feeds the engine. The first
 * tests call the readers directly on scratch folders; the fixture at the end runs
 * start_profile_and_mods on an Engine with an opened archive and looks at the profile and the mod
 * host it leaves there. The persistent flags and the death count outlive a test, and the data
 * folder comes from environment variables, so the tests use flag names of their own, set the
 * variables before the steps run and put them back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../scratch_folder.h"
#include "../../switch_guard.h"
#include "../../text_file.h"
#include "core/loop/engine_state.h"
#include "core/startup/core_switches.h"
#include "core/startup/startup_profile.h"
#include "core/startup/startup_steps.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "lua/lua_switches.h"
#include "lua/persistent_flags.h"
#include "lua/shared_state.h"

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// The profile goes to out and the printed text is the result. gtest allows one stdout capture at a
// time, so callers must not have one open.
std::string read_profile(const fs::path& save, GameProfile& out) {
    testing::internal::CaptureStdout();
    out = read_game_profile(save);
    return testing::internal::GetCapturedStdout();
}

// The persistent flag set is one per process: these tests only add names of their own to it.
TEST(StartupProfile, FlagFileLinesLoseTrailingBlanksAndReturns) {
    ScratchFolder program("kr_profile_program");
    // Four lines end in a newline and the last does not. The first loses its blank and return, the
    // next two hold nothing else and give no flag, the fourth keeps its leading blank, and the
    // unfinished last line still counts.
    write_text_file(program / "save" / "persistent_flags.txt", "kr_sp_foo \r\n   \n\r\n kr_sp_lead\nkr_sp_bar");
    read_persistent_flag_file(program.path());
    const std::set<std::string> names = persistent_flags().names();
    for (const char* flag : {"kr_sp_foo", " kr_sp_lead", "kr_sp_bar"}) EXPECT_EQ(names.count(flag), 1u) << flag;
    EXPECT_EQ(names.count(""), 0u);
    EXPECT_EQ(names.count("   "), 0u);

    // A program folder without a save folder is no error: reading it creates the folder.
    ScratchFolder empty("kr_profile_program");
    read_persistent_flag_file(empty.path());
    EXPECT_TRUE(fs::is_directory(empty / "save"));
}

TEST(StartupProfile, ReadsFlagsOrbsDeathsAndBones) {
    ScratchFolder save("kr_profile_save");
    ScratchFolder outside("kr_profile_outside");
    write_text_file(save / "persistent" / "flags" / "kr_sp_profile_flag", "");
    // Each orb is a file whose name is its number. Only names made wholly of digits count, so x7
    // and 12b drop out and the set is 3 and 12.
    for (const char* orb : {"3", "12", "x7", "12b"}) write_text_file(save / "persistent" / "orbs_new" / orb, "");
    const fs::path sessions = save / "stats" / "sessions";
    struct Stats {
        const char* name;
        std::string text;
    };
    for (const Stats& s : {
             Stats{"a_stats.xml", "<Stats dead=\"1\"/>"},                                  // counts
             Stats{"_stats.xml", "<Stats\tdead=\"1\"/>"},                                  // the suffix alone counts
             Stats{"stats.xml", "<Stats dead=\"1\"/>"},                                    // no "_stats.xml" ending
             Stats{"b_stats.xml", "<Stats undead=\"1\" dead=\"0\"/>"},                     // no blank before it
             Stats{"2020_stats.xml", "<Stats" + std::string(5000, ' ') + "dead=\"1\"/>"},  // past 4096 bytes
             Stats{"c_stats.txt", "<Stats dead=\"1\"/>"},
         })
        write_text_file(sessions / s.name, s.text);
    write_text_file(save / "persistent" / "bones_new" / "bones_0.xml", "<Bones/>");
    write_text_file(outside / "elsewhere.xml", "<Bones/>");
    // Only regular files inside the folder are listed as bones: neither the link to a good file
    // elsewhere nor the subfolder may show up.
    fs::create_symlink(outside / "elsewhere.xml", save / "persistent" / "bones_new" / "linked.xml");
    fs::create_directories(save / "persistent" / "bones_new" / "folder");

    GameProfile p;
    const std::string out = read_profile(save.path(), p);
    EXPECT_EQ(p.orbs, (std::set<int>{3, 12}));
    EXPECT_EQ(p.deaths, 2);
    EXPECT_EQ(death_count(), 2);
    EXPECT_EQ(p.bones_files, (std::vector<fs::path>{save / "persistent" / "bones_new" / "bones_0.xml"}));
    EXPECT_TRUE(persistent_flags().profile_flags_read());
    EXPECT_TRUE(persistent_flags().has("kr_sp_profile_flag", false));
    // The flag count covers the whole process, including names added by tests that ran earlier, so
    // the expected text asks the set for its size.
    EXPECT_EQ(out, "profile: 2 deaths in the session stats\nprofile: " + std::to_string(persistent_flags().size()) +
                       " persistent flags, 2 orbs found\n");
}

TEST(StartupProfile, EmptySaveFolderStillSetsAndPrintsTheDeaths) {
    ScratchFolder save("kr_profile_save");
    // Starting from 5 shows that a folder without sessions overwrites the count with 0 rather than
    // leaving the old one.
    set_death_count(5);
    GameProfile p;
    const std::string out = read_profile(save.path(), p);
    EXPECT_TRUE(p.orbs.empty());
    EXPECT_TRUE(p.bones_files.empty());
    EXPECT_EQ(death_count(), 0);
    // Only the beginning is compared, because the flag count that follows depends on the tests run
    // before.
    EXPECT_EQ(out.rfind("profile: 0 deaths in the session stats\nprofile: ", 0), 0u) << out;
}

// Start-up steps 2 to 4 over the demo game, with a save folder of the test's own.
class StartupProfileSteps : public ::testing::Test {
protected:
    void SetUp() override {
        write_text_file(profile / "Vimbo_Games_Kerva" / "save00" / "mod_config.xml",
                        "<Mods><Mod name=\"kr_demo\" enabled=\"1\"/></Mods>");
        write_text_file(profile / "Vimbo_Games_Kerva" / "save00" / "persistent" / "orbs_new" / "4", "");
        e.wak_path = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
        e.wak = std::make_unique<Wak>(e.wak_path);
        e.wak->set_loose_root(KR_TEST_GAME_DIR);
    }
    // gtest calls this after a failed ASSERT as well, so the variable goes back in either case.
    // One that was not set before is removed, not left empty.
    void TearDown() override {
        if (home)
            setenv("XDG_DATA_HOME", home->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    std::string run_steps() {
        testing::internal::CaptureStdout();
        start_profile_and_mods(e);
        return testing::internal::GetCapturedStdout();
    }

    ScratchFolder profile{"kr_profile_home"};
    // Read while the fixture is constructed, before a test body changes the variable, and copied
    // because setenv may invalidate the pointer from getenv.
    std::optional<std::string> home =
        std::getenv("XDG_DATA_HOME") ? std::optional<std::string>(std::getenv("XDG_DATA_HOME")) : std::nullopt;
    // With the switch unset, the mod_config.xml written in SetUp decides which mods are enabled.
    SwitchGuard<std::optional<std::string>> mods_switch{lua_switches().mods, std::nullopt};
    Engine e;
};

TEST_F(StartupProfileSteps, AllUnlockedSkipsTheProfileButNotTheMods) {
    setenv("XDG_DATA_HOME", profile.path().c_str(), 1);
    SwitchGuard unlocked(core_switches().all_unlocked, true);
    const std::string out = run_steps();
    EXPECT_EQ(out.find("profile:"), std::string::npos) << out;
    EXPECT_NE(out.find("mods: kr_demo\n"), std::string::npos) << out;
    // The save folder does hold orb 4, so an empty set shows that the profile was not read.
    EXPECT_TRUE(e.mods.profile.orbs.empty());
    ASSERT_TRUE(e.mods.host);
    EXPECT_EQ(e.mods.host->enabled_mods, std::vector<std::string>{"kr_demo"});
}

TEST_F(StartupProfileSteps, WithoutADataFolderTheSwitchesDecide) {
    setenv("XDG_DATA_HOME", "relative/is/no/folder", 1);
    // The text is copied before unsetenv; afterwards the pointer serves only to tell whether HOME
    // was set at all.
    const char* saved_home = std::getenv("HOME");
    const std::string home_text = saved_home ? saved_home : "";
    unsetenv("HOME");
    SwitchGuard<std::optional<std::string>> listed(lua_switches().mods, std::string("kr_demo"));
    const std::string out = run_steps();
    // HOME returns before the checks, since a failing ASSERT_TRUE leaves the test at once.
    if (saved_home) setenv("HOME", home_text.c_str(), 1);
    EXPECT_EQ(out.find("profile:"), std::string::npos) << out;
    ASSERT_TRUE(e.mods.host);
    EXPECT_EQ(e.mods.host->enabled_mods, std::vector<std::string>{"kr_demo"});
}

TEST_F(StartupProfileSteps, TheProfileGivesOrbsAndTheConfigTheMods) {
    setenv("XDG_DATA_HOME", profile.path().c_str(), 1);
    const std::string out = run_steps();
    EXPECT_NE(out.find("profile: 0 deaths in the session stats\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" 1 orbs found\n"), std::string::npos) << out;
    EXPECT_EQ(e.mods.profile.orbs, std::set<int>{4});
    ASSERT_TRUE(e.mods.host);
    EXPECT_EQ(e.mods.host->enabled_mods, std::vector<std::string>{"kr_demo"});
}

}  // namespace
}  // namespace kr::test
