#pragma once
// Where the game keeps its save folder for the current user. The per-user
// data folder of the XDG base directories takes the place of the Windows
// LocalLow folder.
#include <filesystem>

namespace kr {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty
// when neither can be had. Read from the environment at each call; the
// start-up calls it once.
std::filesystem::path local_low_folder();

// local_low_folder() / "Vimbo_Games_Kerva" / "save00", or empty without the
// folder above. The game's save folder is only ever read.
std::filesystem::path game_save_folder();

}  // namespace kr
