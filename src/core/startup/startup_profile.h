#pragma once
// Start-up steps 2 and 3: the program's own persistent flag file and the
// game's save folder, read only.
#include <filesystem>

#include "core/loop/mod_state.h"

namespace kr {

// Creates <program folder>/save (errors ignored) and takes in its
// persistent_flags.txt, which every later change of a flag rewrites.
void read_persistent_flag_file(const std::filesystem::path& program_folder);

// Reads the save folder save00: the profile's flags, the orbs found, the
// deaths of the session statistics (set for the scripts) and the bones
// files; prints the two "profile:" lines.
GameProfile read_game_profile(const std::filesystem::path& save_folder);

// Hands the profile's bones files to the player ghosts of the game family.
void publish_bones_files(const GameProfile& profile);

}  // namespace kr
