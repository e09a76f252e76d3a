/*
 * Checks how data.wak is located: reading library folders out of Steam's vdf text, turning Steam
 * folders into a list of roots, and searching the candidate places in order. The fixture builds a
 * throwaway folder tree, and the tests add files to it step by step, so one search gives different
 * answers as better candidates appear.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../scratch_folder.h"
#include "core/startup/game_location.h"

namespace fs = std::filesystem;

namespace {

TEST(LibraryFolders, ReadsPathValues) {
    // A doubled backslash becomes one and a single one stays, so three become two. A line gives at
    // most its first path; an unterminated value or a missing one gives nothing.
    std::istringstream vdf(
        "\"libraryfolders\"\n"
        "{\n"
        "\t\"0\"\n"
        "\t{\n"
        "\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n"
        "\t\t\"label\"\t\t\"\"\n"
        "\t}\n"
        "\t\"1\" { \"path\" \"D:\\Games\\Steam\" \"path\" \"ignored\" }\n"
        "\t\"path\" \"unterminated\n"
        "\t\"path\"\n"
        "\t\"2\" { \"path\" \"a\\\\\\b\" }\n"
        "}\n");
    const std::vector<std::string> expected = {"C:\\Program Files (x86)\\Steam", "D:\\Games\\Steam", "a\\\\b"};
    EXPECT_EQ(kr::read_library_folders(vdf), expected);
}

class GameLocation : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(exe); }
    void touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    // The order matters: root is taken from scratch, and exe from root.
    kr::test::ScratchFolder scratch{"kr_locate"};
    fs::path root = scratch.path();
    fs::path exe = root / "Kerva" / "tools" / "bin";
};

TEST_F(GameLocation, SearchOrder) {
    const std::vector<std::string> args = {"prog"};
    // A fixed path to a file that does not exist is not returned.
    EXPECT_EQ(kr::locate_data_wak_in(args, exe, root / "fixed.wak", {}), "");
    touch(root / "Kerva" / "data.wak");  // parent of parent / data.wak
    EXPECT_EQ(kr::locate_data_wak_in(args, exe, {}, {}), (root / "Kerva" / "data.wak").string());
    touch(root / "Kerva" / "data" / "data.wak");  // parent of parent / data / data.wak comes first
    EXPECT_EQ(kr::locate_data_wak_in(args, exe, {}, {}), (root / "Kerva" / "data" / "data.wak").string());
    touch(exe / "data.wak");
    EXPECT_EQ(kr::locate_data_wak_in(args, exe, {}, {}), (exe / "data.wak").string());
    // An argument ending in .wak wins without a check that it exists. The ending is
    // case-sensitive, so .WAK falls back to the search.
    EXPECT_EQ(kr::locate_data_wak_in({"prog", "/nowhere/x.wak"}, exe, {}, {}), "/nowhere/x.wak");
    EXPECT_EQ(kr::locate_data_wak_in({"prog", "/nowhere/x.WAK"}, exe, {}, {}), (exe / "data.wak").string());
}

TEST_F(GameLocation, SteamLibraries) {
    const fs::path steam = root / "steam";
    const fs::path library = root / "library";
    fs::create_directories(steam / "steamapps");
    std::ofstream(steam / "steamapps" / "libraryfolders.vdf") << "\"path\" \"" << library.string() << "\"\n";
    const std::vector<std::string> roots = kr::steam_library_roots_from({steam.string(), (root / "none").string()});
    // Folders found in the vdf come after those given, and a given folder that does not exist
    // stays in the list.
    const std::vector<std::string> expected = {steam.string(), (root / "none").string(), library.string()};
    EXPECT_EQ(roots, expected);
    const fs::path wak = library / "steamapps" / "common" / "Kerva" / "data" / "data.wak";
    touch(wak);
    EXPECT_EQ(kr::locate_data_wak_in({"prog"}, exe, {}, roots), wak.string());
}

}  // namespace
