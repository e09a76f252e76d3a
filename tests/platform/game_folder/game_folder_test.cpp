/*
 * Checks which folder an archive path leads to: the archive's own, or its parent when that folder
 * is named exactly "data", so "database" and "Data" stay.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/game_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(GameFolder, ArchiveFolderOrItsParentWhenNamedData) {
    // Relative archive paths are expected back as absolute ones, based on this folder.
    const fs::path cwd = fs::current_path();
    const struct {
        const char* wak;
        fs::path folder;
    } cases[] = {
        {"/games/kerva/data/data.wak", "/games/kerva"},
        {"/games/kerva/data.wak", "/games/kerva"},
        {"/games/database/data.wak", "/games/database"},
        {"/games/Kerva/Data/data.wak", "/games/Kerva/Data"},
        {"/games/kerva/./data/../data/data.wak", "/games/kerva"},
        {"rel/data/data.wak", cwd / "rel"},
        {"data/data.wak", cwd},
        {"data.wak", cwd},
    };
    for (const auto& c : cases) EXPECT_EQ(kr::game_folder(c.wak), c.folder) << c.wak;
}

}  // namespace
