#pragma once
// The scratch archive of the fuzz drivers: one file in a folder of the process's
// own under the system temporary folder, removed when the process ends.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "data/wak.h"

namespace kr::fuzz {

// Replaces the scratch archive's contents with the bytes; returns its path.
const std::filesystem::path& write_scratch_archive(const uint8_t* data, size_t size);

// An empty archive whose only file is `path` holding the bytes, given as an override.
std::unique_ptr<Wak> archive_with(std::string_view path, const uint8_t* data, size_t size);

}  // namespace kr::fuzz
