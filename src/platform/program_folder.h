#pragma once
#include <filesystem>

namespace kr {

// The folder that holds the running program's file.
std::filesystem::path program_folder();

}  // namespace kr
