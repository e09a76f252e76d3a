// The per-user data folder that stands in for LocalLow, and the game's save
// folder inside it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/save_folders.h"

namespace kr::test {
namespace {

TEST(SaveFolders, DataHomeWhenAbsoluteElseHome) {
    struct Case {
        const char* xdg;   // null: unset
        const char* home;  // null: unset
        const char* local_low;
    };
    for (const Case& c : {
             Case{"/x/data", "/home/u", "/x/data"},
             Case{"relative/data", "/home/u", "/home/u/.local/share"},
             Case{"", "/home/u", "/home/u/.local/share"},
             Case{nullptr, "/home/u", "/home/u/.local/share"},
             Case{nullptr, nullptr, ""},
             Case{"/x/data", nullptr, "/x/data"},
         }) {
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(local_low_folder().string(), c.local_low) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
        const std::string save = *c.local_low ? std::string(c.local_low) + "/Vimbo_Games_Kerva/save00" : "";
        EXPECT_EQ(game_save_folder().string(), save);
    }
}

}  // namespace
}  // namespace kr::test
