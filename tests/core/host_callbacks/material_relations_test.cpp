// The audio material relations table: the header's columns, short and long
// rows, carriage returns and empty fields, and where the file is read from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/startup/material_relations.h"
#include "entity_test_support.h"

namespace kr {
namespace {

TEST(HostCallbacksMaterialRelations, RowsFillOnlyTheColumnsBothTheyAndTheHeaderHave) {
    const MaterialRelations t = parse_material_relations(
        "material,soft,hard,slide\r\n"
        "rock,stone,stone_heavy,gravel\r\n"
        "wood,splinter\n"         // shorter than the header
        "ice,glass,,ice,extra\n"  // an empty field kept, a column beyond the header dropped
        ",lost,lost,lost\n"       // no first field: no row
        "rock,pebble\n"           // a later row overwrites what it has
        "\n");
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(t.at("rock"),
              (std::map<std::string, std::string>{{"soft", "pebble"}, {"hard", "stone_heavy"}, {"slide", "gravel"}}));
    EXPECT_EQ(t.at("wood"), (std::map<std::string, std::string>{{"soft", "splinter"}}));
    EXPECT_EQ(t.at("ice"), (std::map<std::string, std::string>{{"soft", "glass"}, {"hard", ""}, {"slide", "ice"}}));
    EXPECT_TRUE(parse_material_relations("").empty());
    EXPECT_TRUE(parse_material_relations("material,soft").empty());
}

TEST(HostCallbacksMaterialRelations, ReadFromTheArchiveElseBesideIt) {
    const char kCsv[] = "material,soft\nsand,grain\n";
    const std::unique_ptr<Wak> packed = test::make_archive({{"data/audio/material_relations.csv", kCsv}});
    EXPECT_EQ(load_material_relations(*packed, "/nowhere/data.wak").at("sand").at("soft"), "grain");

    // Not in the archive: the file under the folder that holds data.wak.
    const std::unique_ptr<Wak> bare = test::make_archive({{"data/other.txt", "x"}});
    test::ScratchFolder folder("kr_relations");
    std::filesystem::create_directories(folder / "data/audio");
    std::ofstream(folder / "data/audio/material_relations.csv") << "material,hard\nrock,clank\n";
    EXPECT_EQ(load_material_relations(*bare, (folder / "data.wak").string()).at("rock").at("hard"), "clank");
    EXPECT_TRUE(load_material_relations(*bare, "/nowhere/data.wak").empty());
}

}  // namespace
}  // namespace kr
