/*
 * Builds a throwaway game folder with an archive and loose mod files, and checks which mods a
 * ModHost selects, how their scripts start up and how their callbacks are called. Each test builds
 * a ModGame, sets the mod switches and then collects the mods; where scripts run, that comes
 * before run_mod_init, which works on the collected list. Scripts leave their traces in the host's
 * global store, so one string comparison can show the order across several environments. Failures
 * are read from captured stderr, because a broken script is reported there and does not stop the
 * run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "../switch_guard.h"
#include "../text_file.h"
#include "data/wak.h"
#include "lua/lua_switches.h"
#include "lua/mod_files.h"
#include "lua/mod_host.h"
#include "lua/mod_settings.h"
#include "lua/script_loading.h"
#include "wakpack/wak_writer.h"

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// A game folder of its own: an archive with the game's init script, and mods
// as loose folders beside it, as an installed game has them.
struct ModGame {
    // The archive has to be on disk before Wak opens it, and the loose root has to be set before
    // mod files can be found beside it. Paths in loose_files are relative to the game folder.
    explicit ModGame(const std::string& game_init, const std::map<std::string, std::string>& loose_files = {}) {
        const std::vector<uint8_t> init(game_init.begin(), game_init.end());
        write_bytes_file(folder / "data" / "data.wak", build_wak({{"data/scripts/init.lua", init}}));
        for (const auto& [path, text] : loose_files) write_text_file(folder / path, text);
        wak = std::make_unique<Wak>(folder / "data" / "data.wak");
        wak->set_loose_root(folder.path());
        // The script caches of the process hold the scripts of the last game under the same paths.
        mark_scripts_changed();
        mods = std::make_unique<ModHost>(*wak, 0);
    }
    // An empty config path stands for a game without a config file.
    std::vector<std::string> collect(const fs::path& config = {}) {
        return mods->collect_enabled_mods(folder.path(), config);
    }
    // A global of the host's own store, which every environment writes through GlobalsSetValue.
    std::string global(const std::string& name) { return mods->lua().run_state.globals[name]; }

    // Members are destroyed in reverse order: first the mod host, then the archive it was built
    // from, and the folder holding both last.
    ScratchFolder folder{"kr_mod_host"};
    std::unique_ptr<Wak> wak;
    std::unique_ptr<ModHost> mods;
};

// Appends a word to the global "log", so scripts show the order they ran in.
const char kLogHelper[] = "function kr_log(w) GlobalsSetValue('log', GlobalsGetValue('log', '') .. w .. ';') end\n";

// An empty init.lua is enough for a folder to count as a mod. The name is used unchanged, so " b"
// gives the path "mods/ b/init.lua".
std::map<std::string, std::string> plain_mods(std::initializer_list<const char*> names) {
    std::map<std::string, std::string> files;
    for (const char* n : names) files[std::string("mods/") + n + "/init.lua"] = "";
    return files;
}

struct CollectCase {
    const char* name;
    bool no_mods;
    // No value means the switch is not set and the config file decides. An empty string is a set
    // switch that names no mods, and the config is then not consulted.
    std::optional<std::string> mods_switch;
    const char* config;  // nullptr: no config file
    std::vector<std::string> expected;
    const char* stderr_text;  // a line the run prints, or "" for none
};

class LuaModHostCollect : public ::testing::TestWithParam<CollectCase> {};

TEST_P(LuaModHostCollect, EnabledModsInRunOrder) {
    const CollectCase& c = GetParam();
    // Three mods exist, one of them with a leading blank in its name. Names such as "c" and "gone"
    // in the cases have no folder and are left out without a message.
    ModGame game("", plain_mods({"a", "b", " b"}));
    fs::path config;
    if (c.config) {
        config = game.folder / "save00" / "mod_config.xml";
        write_text_file(config, c.config);
    }
    SwitchGuard no_mods(lua_switches().no_mods, c.no_mods);
    SwitchGuard mods_switch(lua_switches().mods, c.mods_switch);
    testing::internal::CaptureStderr();
    const std::vector<std::string> got = game.collect(config);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.expected);
    // Where mods are allowed, the process-wide list must agree with what collect returned, in the
    // same order and with duplicates kept.
    EXPECT_EQ(active_mod_list(), c.no_mods ? active_mod_list() : c.expected);
    // A row's text may stand anywhere in the output, since a run can print more than one line. An
    // empty text demands complete silence.
    if (*c.stderr_text)
        EXPECT_NE(err.find(c.stderr_text), std::string::npos) << err;
    else
        EXPECT_EQ(err, "");
}

// Enables both mods, so a row that uses it and expects an empty list shows that the config was
// passed over.
const char kConfigAB[] = "<Mods><Mod name=\"a\" enabled=\"1\"/><Mod name=\"b\" enabled=\"1\"/></Mods>";

// The switch is split at commas without trimming: "a, b,c" gives "a" and " b", and c has no
// folder. In a config only direct Mod children of the root with enabled exactly "1" count, so "1
// ", "true", other elements, nested ones and those without a name are passed over. A mod listed
// twice is returned twice, hence {"a", "a"}.
INSTANTIATE_TEST_SUITE_P(
    Cases, LuaModHostCollect,
    ::testing::Values(
        CollectCase{"NoModsWins", true, "a", kConfigAB, {}, ""},
        CollectCase{"EmptyModsSwitchReadsNoConfig", false, "", kConfigAB, {}, ""},
        CollectCase{"EmptyPiecesSkipped", false, "a,,b", nullptr, {"a", "b"}, ""},
        CollectCase{"BlankKeptInName", false, "a, b,c", nullptr, {"a", " b"}, ""},
        CollectCase{"PathsAreNoModNames", false, "a,../a,b/x,..", nullptr, {"a"}, "mods: ignored \"../a\"\n"},
        CollectCase{
            "OnlyEnabledExactlyOne",
            false,
            std::nullopt,
            "<Mods><Mod name=\"a\" enabled=\"1\"/><Mod name=\"b\" enabled=\"1 \"/>"
            "<Mod name=\"b\" enabled=\"true\"/><Other name=\"b\" enabled=\"1\"/><Mod enabled=\"1\"/>"
            "<Mod name=\"gone\" enabled=\"1\"/><Mod name=\"a\" enabled=\"1\"><Mod name=\"b\" enabled=\"1\"/></Mod>"
            "</Mods>",
            {"a", "a"},
            ""},
        CollectCase{"ConfigNameWithSeparator",
                    false,
                    std::nullopt,
                    "<Mods><Mod name=\"a/../b\" enabled=\"1\"/><Mod name=\"b\" enabled=\"1\"/></Mods>",
                    {"b"},
                    "mods: ignored \"a/../b\"\n"},
        CollectCase{
            "MalformedConfigGivesNone", false, std::nullopt, "<Mods><Mod name=\"a\" enabled=\"1\"", {}, "mod config "},
        CollectCase{"MissingConfigGivesNone", false, std::nullopt, nullptr, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LuaModHost, MalformedConfigNamesItsPath) {
    ModGame game("", plain_mods({"a"}));
    const fs::path config = game.folder / "mod_config.xml";
    write_text_file(config, "not xml");
    // The switch is explicitly unset, because a set one would keep the config from being read.
    SwitchGuard mods_switch(lua_switches().mods, std::optional<std::string>());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(game.collect(config).empty());
    const std::string err = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. What follows the path is the parser's wording and is left open.
    EXPECT_EQ(err.rfind("mod config " + config.string() + ": ", 0), 0u) << err;
}

// The start-up run: the game's script, then per mod its settings, the commit
// of the next values and its init script, then the three init callbacks.
TEST(LuaModHost, InitRunsInOrderAndCommitsSettingsPerMod) {
    // Each script carries its own copy of kr_log. In mod a the script body logs "settings" before
    // ModSettingsUpdate is called with scope 0; that call proposes 0.5, which is committed in time
    // for a's init script to log "a:0.5". The commit also happens for mods without a settings
    // script, so b reads "yes".
    ModGame game(std::string(kLogHelper) +
                     "kr_log('game')\n"
                     "function OnModPreInit() kr_log('pre:' .. ModSettingGet('host.a_rate')) end\n"
                     "function OnModPostInit() kr_log('post') end\n",
                 {{"mods/a/settings.lua", std::string(kLogHelper) +
                                              "function ModSettingsUpdate(scope) kr_log('update' .. scope)\n"
                                              " ModSettingSetNextValue('host.a_rate', 0.5) end\n"
                                              "kr_log('settings')"},
                  {"mods/a/init.lua", std::string(kLogHelper) + "kr_log('a:' .. ModSettingGet('host.a_rate'))\n"
                                                                "ModSettingSetNextValue('host.late', 'yes')\n"
                                                                "function OnModInit() kr_log('init:a') end"},
                  {"mods/b/init.lua", std::string(kLogHelper) + "kr_log('b:' .. tostring(ModSettingGet('host.late')))\n"
                                                                "function OnModInit() kr_log('init:b') end"}});
    SwitchGuard mods_switch(lua_switches().mods, std::optional<std::string>("a,b"));
    game.collect();
    testing::internal::CaptureStderr();
    run_mod_init(*game.mods);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // b has no settings script and still sees what a's init script proposed.
    EXPECT_EQ(game.global("log"), "game;settings;update0;a:0.5;b:yes;pre:0.5;init:a;init:b;post;");
    // Both fields are empty again after the run, so a later call is not attributed to the last
    // mod.
    EXPECT_EQ(game.mods->lua().current_mod, "");
    EXPECT_EQ(game.mods->lua().env, "");
}

TEST(LuaModHost, FailingScriptsReportAndTheRunGoesOn) {
    // Three kinds of failure in one run: a syntax error in the game's script, an error raised
    // inside the settings callback and one raised in the body of an init script. None of them may
    // keep mod b from running.
    ModGame game("x = = 1", {{"mods/a/settings.lua", "function ModSettingsUpdate() error('rate not defined yet') end"},
                             {"mods/a/init.lua", "KR_A = 1 error('a broke')"},
                             {"mods/b/init.lua", "GlobalsSetValue('b_ran', '1')"}});
    SwitchGuard mods_switch(lua_switches().mods, std::optional<std::string>("a,b"));
    game.collect();
    testing::internal::CaptureStderr();
    run_mod_init(*game.mods);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("mod init: data/scripts/init.lua: "), std::string::npos) << err;
    // An error that merely says "not defined" is a failure like any other.
    EXPECT_NE(err.find("mod settings a: "), std::string::npos) << err;
    EXPECT_NE(err.find("rate not defined yet"), std::string::npos) << err;
    EXPECT_NE(err.find("mod init: mods/a/init.lua: "), std::string::npos) << err;
    // b comes last in the order, so its global is the proof that the run got past all the failures
    // before it.
    EXPECT_EQ(game.global("b_ran"), "1");
}

TEST(LuaModHost, OneLinePerFailingCallbackAndMissingOnesSkipped) {
    ModGame game(std::string(kLogHelper) +
                     "function OnWorldPreUpdate() kr_log('game') end\n"
                     "function OnBiomeConfigLoaded() kr_log('game biome') end",
                 {{"mods/a/init.lua", std::string(kLogHelper) +
                                          "function OnWorldPreUpdate() error('tick broke') end\n"
                                          "function OnWorldPostUpdate() error('helper not defined') end\n"
                                          "function OnBiomeConfigLoaded() kr_log('a biome') end"},
                  {"mods/b/init.lua",
                   std::string(kLogHelper) + "function OnWorldPreUpdate() kr_log('b') error('b broke') end"}});
    SwitchGuard mods_switch(lua_switches().mods, std::optional<std::string>("a,b"));
    game.collect();
    testing::internal::CaptureStderr();
    run_mod_init(*game.mods);
    // A marker instead of the usual empty string: the check at the end can then tell restoring the
    // previous environment from merely clearing it.
    game.mods->lua().env = "kept";
    for (int tick = 0; tick < 3; ++tick) {
        // The last argument decides whether the game's own script takes part. With true its
        // handler logs "game" on each tick; with false, as for OnBiomeConfigLoaded below, its
        // handler stays silent and only a's is heard.
        call_mod_callbacks(*game.mods, "OnWorldPreUpdate", {}, true);
        // Only mod a defines this callback. The game's script and b are skipped without a message.
        call_mod_callbacks(*game.mods, "OnWorldPostUpdate", {}, true);
    }
    call_mod_callbacks(*game.mods, "OnBiomeConfigLoaded", {}, false);
    const std::string err = testing::internal::GetCapturedStderr();
    // Counts occurrences of a text, moving one character past each match. Counting matters here,
    // as a plain search could not tell one report from three.
    auto count = [&err](const std::string& text) {
        size_t n = 0;
        for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
        return n;
    };
    // The callback fails on all three ticks but is reported once for each pair of environment and
    // callback name.
    EXPECT_EQ(count("init:a OnWorldPreUpdate: "), 1u) << err;
    EXPECT_EQ(count("tick broke"), 1u) << err;
    EXPECT_EQ(count("init:a OnWorldPostUpdate: "), 1u) << err;
    EXPECT_EQ(count("init:b OnWorldPreUpdate: "), 1u) << err;
    EXPECT_EQ(count("OnModInit"), 0u) << err;
    // Reporting once does not switch a handler off: b logs before it fails, and it does so on
    // every tick. a's failure does not keep b from being called either.
    EXPECT_EQ(game.global("log"), "game;b;game;b;game;b;a biome;");
    // Keys have the form environment|callback and stand in the order of their first failure. Both
    // OnWorldPreUpdate entries come first because that callback runs before OnWorldPostUpdate
    // within a tick.
    EXPECT_EQ(game.mods->reported_errors,
              (std::vector<std::string>{"init:a|OnWorldPreUpdate", "init:b|OnWorldPreUpdate",
                                        "init:a|OnWorldPostUpdate"}));
    EXPECT_EQ(game.mods->lua().env, "kept");
}

}  // namespace
}  // namespace kr::test
