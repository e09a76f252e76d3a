/*
 * Looks for Steam under the user's home folder and gives nothing when HOME is unset or empty. The
 * root folders are checked on disk, but the default archive path is only put together, so callers
 * must test whether it exists.
 */
#include "platform/steam_install.h"

#include <cstdlib>

namespace kr {

namespace {

std::filesystem::path home_folder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return home;
}

}  // namespace

std::vector<std::string> steam_root_folders() {
    std::vector<std::string> roots;
    const std::filesystem::path home = home_folder();
    if (home.empty()) return roots;
    for (const char* rel : {".steam/steam", ".local/share/Steam"}) {
        std::error_code ec;
        std::filesystem::path p = home / rel;
        // An error counts as no folder. Paths are not compared, so a link and its target are both
        // listed.
        if (std::filesystem::is_directory(p, ec)) roots.push_back(p.string());
    }
    return roots;
}

std::filesystem::path default_steam_data_wak() {
    const std::filesystem::path home = home_folder();
    if (home.empty()) return {};
    return home / ".local/share/Steam/steamapps/common/Kerva/data/data.wak";
}

}  // namespace kr
