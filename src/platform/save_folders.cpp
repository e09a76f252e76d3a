/*
 * Derives the save location from environment variables alone, without checking that the folder
 * exists.
 */
#include "platform/save_folders.h"

#include <cstdlib>

namespace kr {

std::filesystem::path local_low_folder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        std::filesystem::path data_home = xdg;
        if (data_home.is_absolute()) return data_home;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return std::filesystem::path(home) / ".local" / "share";
}

std::filesystem::path game_save_folder() {
    const std::filesystem::path local_low = local_low_folder();
    // Joining onto an empty path would give a relative one, looked up in the current folder.
    if (local_low.empty()) return {};
    return local_low / "Vimbo_Games_Kerva" / "save00";
}

}  // namespace kr
