#pragma once
#include <filesystem>

namespace kr {

// The installation folder of an archive path: the absolute folder that holds
// the archive, or its parent when that folder is itself named "data". The path
// stays as given when it cannot be made absolute.
std::filesystem::path game_folder(const std::filesystem::path& wak_path);

}  // namespace kr
