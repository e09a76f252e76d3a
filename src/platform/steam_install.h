#pragma once
// Where a Steam installation keeps its folders on this platform. These take the
// place of the Steam values in the Windows registry and of its fixed default
// install folder.
#include <filesystem>
#include <string>
#include <vector>

namespace kr {

// The Steam root folders that exist for the current user, in search order
// (~/.steam/steam, then ~/.local/share/Steam). Empty without a home folder.
std::vector<std::string> steam_root_folders();

// The game's archive in Steam's default library, or empty without a home folder.
std::filesystem::path default_steam_data_wak();

}  // namespace kr
