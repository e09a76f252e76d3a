// Magic numbers: the game's file taken in once, the order in which files lay
// their values over each other, and the two engine API functions.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/fixtures/scratch_archive.h"
#include "lua/magic_numbers.h"
#include "lua_test_game.h"

namespace kr::test {
namespace {

WakFile text_file(std::string path, const std::string& text) { return {std::move(path), bytes_of(text)}; }

// Built on first use and shared by the tests that need no archive of their own. Repeated
// attributes, nested elements and a file with mismatched tags are there to tell the loading rules
// apart.
const ScratchArchive& archive() {
    static const ScratchArchive a({
        text_file("data/magic_numbers.xml",
                  "<MagicNumbers TWICE=\"first\" TWICE=\"second\" ROOT_AND_CHILD=\"root\">"
                  "<Child CHILD=\"child\" ROOT_AND_CHILD=\"child\"><Grandchild DEEP=\"deep\"/></Child>"
                  "<Other OTHER=\"other\"/></MagicNumbers>"),
        text_file("mods/m1/magic.xml", "<M TWICE=\"m1a\" TWICE=\"m1b\" ONLY_M1=\"1\" SHARED=\"m1\"/>"),
        text_file("mods/m2/magic.xml", "<X><Y SHARED=\"m2\"/></X>"),
        text_file("mods/m3/broken.xml", "<X BROKEN_FIRST=\"1\"><Y></X>"),
    });
    return a;
}

TEST(LuaModMagicNumbers, FilesLayTheirValuesInOrder) {
    const Wak& wak = archive().wak();
    MagicNumbers table;
    // The first lookup takes in the game's file, even for a name no file has.
    EXPECT_EQ(table.get(wak, "NOBODY"), "");
    struct Case {
        const char* name;
        const char* value;
    };
    const auto expect = [&](std::initializer_list<Case> cases, const char* when) {
        for (const Case& c : cases) EXPECT_EQ(table.get(wak, c.name), c.value) << c.name << " " << when;
    };
    // In the game's file the first value met for a name stays: "first" beats "second", and the
    // root's ROOT_AND_CHILD beats the child's. Only the root and its direct children are read, so
    // DEEP in the grandchild stays unknown.
    expect({{"TWICE", "first"}, {"ROOT_AND_CHILD", "root"}, {"CHILD", "child"}, {"OTHER", "other"}, {"DEEP", ""}},
           "game file");

    // With true as the last argument a later value replaces an earlier one, both within a file and
    // between files. TWICE therefore ends as "m1b", and SHARED as "m2" because m2 is parsed after
    // m1. A missing file is passed over silently.
    table.parse(wak, "mods/m1/magic.xml", true);
    table.parse(wak, "mods/m2/magic.xml", true);
    table.parse(wak, "mods/none/magic.xml", true);
    // BROKEN_FIRST stands before the syntax error, yet it stays unknown afterwards: a file is
    // entered whole or not at all.
    EXPECT_THROW(table.parse(wak, "mods/m3/broken.xml", true), std::runtime_error);
    expect({{"TWICE", "m1b"}, {"ONLY_M1", "1"}, {"SHARED", "m2"}, {"BROKEN_FIRST", ""}, {"CHILD", "child"}},
           "after the mods");
}

TEST(LuaModMagicNumbers, GameFileIsTakenInOnceEvenWhenItFails) {
    const ScratchArchive broken({text_file("data/magic_numbers.xml", "<MagicNumbers A=\"1\"")});
    MagicNumbers table;
    // The failed attempt counts as the one load. The second call does not try again and answers ""
    // as for an unknown name.
    EXPECT_THROW(table.get(broken.wak(), "A"), std::runtime_error);
    EXPECT_EQ(table.get(broken.wak(), "A"), "");

    const ScratchArchive none({});
    MagicNumbers empty;
    // An archive without the game's file is no error, unlike one whose file cannot be parsed.
    EXPECT_EQ(empty.get(none.wak(), "A"), "");
    EXPECT_FALSE(empty.find("A"));
}

TEST(LuaModMagicNumbers, LookupsRacingTheFirstLoadSeeTheWholeFile) {
    for (int round = 0; round < 20; ++round) {
        // Only the first lookup on a table loads the file, so each round needs a new one to have
        // anything to race for.
        MagicNumbers table;
        std::atomic<int> empty_answers{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 8; ++t)
            readers.emplace_back([&] {
                // OTHER comes from the last child in the file. A thread let through before loading
                // had finished would be likely to miss it and be counted.
                if (table.get(archive().wak(), "OTHER") != "other") ++empty_answers;
            });
        // The threads use the table and the counter by reference, so they must be joined before
        // either is read or goes out of scope.
        for (std::thread& r : readers) r.join();
        EXPECT_EQ(empty_answers.load(), 0);
    }
}

TEST(LuaModMagicNumbers, ApiFunctionsReadTheHostsArchive) {
    SeedState seed{0, 0};
    LuaHost host(archive().wak(), &seed);
    // TWICE changes from "first" to "m1b" between the two lookups, so a script sees a file as soon
    // as it is added. The call without a name gives "", which is why the expected text ends in a
    // comma.
    run_ok(host,
           "ModMagicNumbersFileAdd('mods/none.xml')"
           " R = MagicNumbersGetValue('CHILD') .. ',' .. MagicNumbersGetValue('TWICE')"
           " ModMagicNumbersFileAdd('mods/m1/magic.xml')"
           " R = R .. ',' .. MagicNumbersGetValue('TWICE') .. ',' .. MagicNumbersGetValue()");
    EXPECT_EQ(global_string(host, "R"), "child,first,m1b,");
    // A malformed file fails the calling script and enters nothing.
    EXPECT_NE(run_error(host, "ModMagicNumbersFileAdd('mods/m3/broken.xml')"), "");
    EXPECT_EQ(magic_number(archive().wak(), "BROKEN_FIRST"), "");
    // The answer is "m1" because this test adds only m1's file. The m2 value from the earlier test
    // went into that test's own table.
    EXPECT_EQ(magic_number_if_loaded("SHARED"), "m1");
}

TEST(LuaModMagicNumbers, PathsOutsideDataAndModsAreRefused) {
    ScratchFolder outside("kr_magic");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a script asks for it.
    std::ofstream(outside / "magic.xml") << "<M REFUSED_OUTSIDE=\"1\"/>";
    // The archive really holds other/magic.xml, so the refusal below comes from the path rule and
    // not from a missing file.
    const ScratchArchive a({text_file("data/magic_numbers.xml", "<M/>"),
                            text_file("other/magic.xml", "<M REFUSED_OTHER=\"1\"/>")});
    SeedState seed{0, 0};
    LuaHost host(a.wak(), &seed);
    for (const std::string& path : {(outside / "magic.xml").string(), std::string("other/magic.xml"),
                                    std::string("data/../other/magic.xml"), std::string("C:/magic.xml")}) {
        // Lua's long brackets take the path literally, so a backslash in it is not read as an
        // escape.
        EXPECT_NE(run_error(host, "ModMagicNumbersFileAdd([[" + path + "]])")
                      .find("ModMagicNumbersFileAdd: path refused: " + path),
                  std::string::npos)
            << path;
        // The table is the process's: names no other test loads.
        EXPECT_EQ(magic_number_if_loaded("REFUSED_OUTSIDE") + magic_number_if_loaded("REFUSED_OTHER"), "") << path;
    }
}

}  // namespace
}  // namespace kr::test
