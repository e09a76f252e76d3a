#pragma once
// A file opened for reading in binary mode, closed when its owner goes.
#include <cstdio>
#include <filesystem>
#include <memory>

namespace kr {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using BinaryFile = std::unique_ptr<std::FILE, FileCloser>;

// Throws "cannot open <path>" when the file cannot be opened.
BinaryFile open_binary_file(const std::filesystem::path& path);

}  // namespace kr
