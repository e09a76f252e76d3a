/*
 * Covers text lookup by key, with or without a leading "$", and the parsing of the comma-separated
 * table behind it. The table is loaded on the first lookup, from the archive or else from the game
 * folder, and an unknown key gives an empty text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "lua/translations.h"
#include "lua_test_game.h"
#include "wakpack/wak_writer.h"

namespace kr::test {
namespace {

TEST(LuaHostTranslations, DemoTable) {
    TestHost t;
    EXPECT_EQ(t.host.translate("$log_ending"), "The cave falls silent.\nYou are alone.");
    EXPECT_EQ(t.host.translate("log_ending"), t.host.translate("$log_ending"));
    EXPECT_EQ(t.host.translate("$action_kr_double"), "Double cast, twice");
    EXPECT_EQ(t.host.translate("kr_demo_title"), "The \"Kerva\" demo");
    EXPECT_EQ(t.host.translate("$"), "");
    EXPECT_EQ(t.host.translate(""), "");
    EXPECT_EQ(t.host.translate("$no_such_key"), "");
}

TEST(LuaHostTranslations, TableParsing) {
    TestHost t;
    // Marks the table as loaded so that the first translate call does not load the demo table into
    // this one.
    t.host.translations.loaded = true;
    parse_translation_table(
        "key,text\r\n"
        "quoted,\"a, b \"\"c\"\"\",x\r\n"
        "multi,\"line one\nline two\"\r\n"
        "escaped,first\\nsecond\r\n"
        "empty_text,\r\n"
        ",no key\r\n"
        "lonely\r\n"
        "dup,old\r\n"
        "dup,new\r\n"
        "last,no newline",
        t.host.translations);
    EXPECT_EQ(t.host.translate("quoted"), "a, b \"c\"");
    EXPECT_EQ(t.host.translate("multi"), "line one\nline two");
    EXPECT_EQ(t.host.translate("escaped"), "first\nsecond");
    // The header row is not skipped; it becomes an ordinary entry.
    EXPECT_EQ(t.host.translate("key"), "text");
    EXPECT_EQ(t.host.translate("dup"), "new");
    EXPECT_EQ(t.host.translate("last"), "no newline");
    // Checked in the map itself, because translate returns an empty text for absent keys as well.
    EXPECT_EQ(t.host.translations.texts.count("empty_text"), 0u);
    EXPECT_EQ(t.host.translations.texts.count("lonely"), 0u);
    EXPECT_EQ(t.host.translations.texts.count(""), 0u);
}

TEST(LuaHostTranslations, MissingTableAndGameFolderFallback) {
    const std::filesystem::path dir = std::filesystem::path(scratch_dir()) / "translations";
    std::filesystem::create_directories(dir / "data/translations");
    write_bytes_file(dir / "empty.wak", build_wak({}));
    Wak empty(dir / "empty.wak");
    SeedState seed;
    {
        LuaHost host(empty, &seed);
        EXPECT_EQ(host.translate("$x"), "");
        // A failed search also counts as loaded and is not repeated, so the file written below
        // needs a new host to be seen.
        EXPECT_TRUE(host.translations.loaded);
    }
    const std::string csv = "x,from disk\n";
    write_bytes_file(dir / "data/translations/common.csv", {csv.begin(), csv.end()});
    LuaHost host(empty, &seed);
    host.game_folder = dir.string();
    EXPECT_EQ(host.translate("$x"), "from disk");
}

}  // namespace
}  // namespace kr::test
