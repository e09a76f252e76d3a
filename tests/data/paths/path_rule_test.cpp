/*
 * Pins which paths is_data_or_mods_path accepts, and shows that is_contained_relative_path turns
 * down a ".." component but leaves the first folder open.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/loose_path.h"

namespace kr {
namespace {

// The one rule for the paths scripts name, and the archive's contained check under it.
TEST(DataPathRule, TableOfPaths) {
    struct Case {
        // A std::string with an explicit length keeps the NUL case whole: 11 covers "data/x", the
        // NUL and ".lua". A C string would end at "data/x", a plain path under data.
        std::string path;
        bool allowed;
    };
    const Case cases[] = {
        {"data/x.txt", true},
        {"Data/X.txt", true},
        {"mods/other_mod/files/a.lua", true},
        {"MODS/m/init.lua", true},
        {"data", false},
        {"data/", false},
        {"scripts/x.lua", false},
        {"database/x", false},
        {"/data/x", false},
        {"/etc/passwd", false},
        {"data/../../x", false},
        {"data/./x", false},
        {"data//x", false},
        {"mods/m/..", false},
        {"data\\x", false},
        {"C:/x", false},
        {"data/C:/x", false},
        {"", false},
        {std::string("data/x\0.lua", 11), false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_data_or_mods_path(c.path), c.allowed) << c.path;
}

TEST(DataPathRule, ContainedCheckAloneIgnoresTheFirstComponent) {
    EXPECT_TRUE(is_contained_relative_path("scripts/x.lua"));
    EXPECT_FALSE(is_contained_relative_path("scripts/../x.lua"));
}

}  // namespace
}  // namespace kr
