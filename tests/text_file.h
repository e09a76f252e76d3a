#pragma once
// Writes a test's fixture file, with the folders above it, bytes as given.
#include <filesystem>
#include <fstream>
#include <string>

namespace kr::test {

inline void write_text_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace kr::test
