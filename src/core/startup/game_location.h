#pragma once
// Finding the game's data archive and the installation folder around it.
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace kr {

// The archive path: the first argument when it ends in ".wak", else the first
// existing candidate beside the program or in a Steam library; empty when
// nothing was found.
std::string locate_data_wak(const std::vector<std::string>& args);

// The same search with the places given, for the program and for tests.
std::string locate_data_wak_in(const std::vector<std::string>& args, const std::filesystem::path& exe_folder,
                               const std::filesystem::path& fixed_install,
                               const std::vector<std::string>& library_roots);

// The Steam folders to search: the Steam roots, then the library folders that
// each root's steamapps/libraryfolders.vdf lists.
std::vector<std::string> steam_library_roots();
std::vector<std::string> steam_library_roots_from(const std::vector<std::string>& roots);

// The "path" values of a libraryfolders.vdf, doubled backslashes collapsed.
std::vector<std::string> read_library_folders(std::istream& vdf);

// The argument list the option parser reads: program, archive, "--castprobe",
// then the recognised options of the command line.
std::vector<std::string> rebuild_arguments(const std::vector<std::string>& args, const std::string& wak_path);

}  // namespace kr
