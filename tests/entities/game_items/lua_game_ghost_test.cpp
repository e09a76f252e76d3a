// SpawnApparition: the staged answers per key, the ghost with an item from a
// bones file, and bones files that are refused (outside input).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "../../scratch_folder.h"
#include "../../text_file.h"
#include "entities/bones_files.h"
#include "game_items_host.h"
#include "lua/magic_numbers.h"

namespace kr {
namespace {

namespace fs = std::filesystem;
using test::write_text_file;

// Both statistics are nonzero, so a test can tell whether they were reset when the item was
// loaded.
const char* const kWand =
    "<Entity name=\"kr_bones_wand\"><ItemComponent/>"
    "<AbilityComponent stat_times_player_has_shot=\"5\" stat_times_player_has_edited=\"2\"/></Entity>";

// The archive holds a ghost entity and several small settings files, which a test loads one after
// another to change a single number while it runs. The bones files lie outside the archive, in a
// scratch folder.
struct GhostWorld {
    test::ItemsHost w{{{"data/entities/animals/apparition/playerghost.xml", "<Entity name=\"kr_ghost\"/>"},
                       {"data/magic_numbers.xml", "<MagicNumbers KR_OTHER=\"1\"/>"},
                       {"data/kr_min_2.xml", "<MagicNumbers APPARITION_MIN_BONES_REQUIRED=\"2\"/>"},
                       {"data/kr_min_7.xml", "<MagicNumbers APPARITION_MIN_BONES_REQUIRED=\"\"/>"},
                       {"data/kr_chance_1.xml", "<MagicNumbers BIOME_APPARITION_CHANCE=\"1\"/>"},
                       {"data/kr_chance_0.xml", "<MagicNumbers BIOME_APPARITION_CHANCE=\"0\"/>"},
                       {"data/kr_chance_x.xml", "<MagicNumbers BIOME_APPARITION_CHANCE=\"x\"/>"}}};
    test::ScratchFolder folder{"kr_bones"};

    GhostWorld() {
        write_text_file(folder / "wand_a.xml", kWand);
        write_text_file(folder / "wand_b.xml", kWand);
        // The list is set through a free function and not on a runtime, so each GhostWorld has to
        // replace what an earlier test left. Two files meet the minimum of 2 loaded next.
        set_bones_files({(folder / "wand_a.xml").string(), (folder / "wand_b.xml").string()});
        magic("kr_min_2");
        magic("kr_chance_1");
    }
    void magic(const std::string& file) { parse_magic_numbers(*w.wak, "data/" + file + ".xml", true); }
    std::string call(int key) { return w.show("SpawnApparition(10, 20, " + std::to_string(key) + ")"); }
    // The ghost's items and their two statistics, "-" when it holds none.
    std::string carried(int ghost) {
        // Joins the digits of both statistics for each item, so an untouched wand would read "52"
        // and a reset one reads "00".
        std::string out;
        for (int item : w.rt->get_children(ghost))
            for (int c : w.rt->get_components(item, "AbilityComponent", "", true))
                out += w.field(c, "stat_times_player_has_shot") + w.field(c, "stat_times_player_has_edited");
        return out.empty() ? "-" : out;
    }
};

TEST(LuaGameApiGhost, AfterASuccessfulRollTheKeyAnswersOneTwoThreeThenZero) {
    GhostWorld g;
    int key = 100;
    for (const char* chance : {"kr_chance_1", "kr_chance_0", "kr_chance_x"}) {
        g.magic(chance);
        // A new key per round gives a fresh sequence: 101, 102 and 103. The answers are the same
        // for all three chance settings.
        ++key;
        EXPECT_EQ(g.call(key), "1,0") << chance;
        EXPECT_EQ(g.call(key), "2,0");
        const std::string third = g.call(key);
        ASSERT_EQ(third.substr(0, 2), "3,") << chance;
        // The answer is the state, a comma and the ghost's entity id, so the id starts at the
        // third character.
        const int ghost = std::stoi(third.substr(2));
        EXPECT_EQ(g.w.rt->get_name(ghost), "kr_ghost");
        EXPECT_EQ(g.carried(ghost), "00");  // the bones file said 5 and 2
        EXPECT_EQ(g.call(key), "0,0");
        EXPECT_EQ(g.call(key), "0,0");
    }
}

TEST(LuaGameApiGhost, KeysAreApartAndTooFewBonesAnswerZero) {
    GhostWorld g;
    // The calls for keys 1 and 2 alternate to show that each key counts its own steps.
    EXPECT_EQ(g.call(1), "1,0");
    EXPECT_EQ(g.call(2), "1,0");
    EXPECT_EQ(g.call(1), "2,0");
    EXPECT_EQ(g.call(2), "2,0");

    g.magic("kr_min_7");  // empty: the default of 7
    // Two bones files are fewer than 7, so the answer is 0 and the key does not advance. Once the
    // minimum is back at 2, the same key starts at 1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.call(3), "0,0");
    g.magic("kr_min_2");
    EXPECT_EQ(g.call(3), "1,0");  // the state stayed 0

    g.magic("kr_min_7");
    // Key 1 has already answered 1 and 2, so this is its spawning call. The state still becomes 3,
    // but the entity id is 0.
    EXPECT_EQ(g.call(1), "3,0");  // the third call checks the bones again: no ghost
}

TEST(LuaGameApiGhost, NowSpawnsAGhostWhateverTheBones) {
    GhostWorld g;
    g.magic("kr_min_7");
    set_bones_files({});
    // The fourth argument asks for a ghost at once and passes over both the minimum and the steps
    // of the key. With no bones file at all, the ghost appears empty-handed.
    std::string r = g.w.show("SpawnApparition(10, 20, 5, true)");
    ASSERT_EQ(r.substr(0, 2), "3,");
    EXPECT_EQ(g.carried(std::stoi(r.substr(2))), "-");

    set_bones_files({(g.folder / "wand_a.xml").string()});
    // The number 1 works like true here. One file is enough to give the ghost an item, although
    // the minimum is 7.
    r = g.w.show("SpawnApparition(10, 20, 5, 1)");
    ASSERT_EQ(r.substr(0, 2), "3,");
    const int ghost = std::stoi(r.substr(2));
    EXPECT_EQ(g.carried(ghost), "00");
    // A bones file that was used leaves an override of the same name under bones_new.
    EXPECT_TRUE(g.w.wak->has_override("??SAV/persistent/bones_new/wand_a.xml"));
    EXPECT_EQ(g.w.show("SpawnApparition(10, 20, 5)"), "0,0");  // the key's state was not touched
    // A host without an entity world gives the same state but has nothing to spawn into, so the id
    // is 0.
    EXPECT_EQ(g.w.show("SpawnApparition(10, 20, 5, true)", &g.w.bare), "3,0");
}

TEST(LuaGameApiGhost, HostileBonesFilesGiveAGhostWithoutAnItemAndOneLine) {
    GhostWorld g;
    const fs::path dir = g.folder.path();
    write_text_file(dir / "garbage.xml", "\x01\x02 <<not xml");
    write_text_file(dir / "empty.xml", "");
    // 2 << 20 is 2097152 spaces, twice the limit of 1048576 bytes, inside XML that is otherwise
    // well formed.
    write_text_file(dir / "huge.xml", "<Entity>" + std::string(2 << 20, ' ') + "</Entity>");
    std::string nested = "<Entity>";
    // The tags match up, so it is the depth of 2000 elements that gets this file refused as bad
    // XML.
    for (int i = 0; i < 2000; ++i) nested += "<a>";
    for (int i = 0; i < 2000; ++i) nested += "</a>";
    write_text_file(dir / "nested.xml", nested + "</Entity>");
    write_text_file(dir / "wand_root.xml", "<Wand/>");
    // The link points to a usable wand file; it is refused for being a link, not for its content.
    fs::create_symlink(dir / "wand_a.xml", dir / "link.xml");
    for (auto [file, reason] : {std::tuple{"garbage.xml", "bad XML"},
                                {"empty.xml", "empty"},
                                {"huge.xml", "larger than 1048576 bytes"},
                                {"nested.xml", "bad XML"},
                                {"wand_root.xml", "no entity"},
                                {"link.xml", "not a regular file"},
                                {"missing.xml", "cannot be opened"}}) {
        const std::string path = (dir / file).string();
        set_bones_files({path});
        // Capturing starts before both calls. The expected text holds a single line, so a refused
        // file is reported the first time and passed over silently the second.
        testing::internal::CaptureStderr();
        const std::string first = g.w.show("SpawnApparition(10, 20, 0, true)");
        g.w.show("SpawnApparition(10, 20, 0, true)");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "SpawnApparition: bones file " + path + ": " + reason + "\n");
        // A refused file costs the ghost its item but not its existence: the answer is still 3
        // with a real entity, which has no children.
        ASSERT_EQ(first.substr(0, 2), "3,") << file;
        EXPECT_EQ(g.carried(std::stoi(first.substr(2))), "-") << file;
        EXPECT_TRUE(g.w.rt->get_children(std::stoi(first.substr(2))).empty()) << file;
        // A refused file must not get the bones_new override that a used one gets.
        EXPECT_FALSE(g.w.wak->has_override(std::string("??SAV/persistent/bones_new/") + file)) << file;
    }
}

}  // namespace
}  // namespace kr
