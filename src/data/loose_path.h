#pragma once
// Mapping archive paths onto the game folder's disk, which on the target is
// case-insensitive: the exact name is tried first, then each component is
// matched without regard to ASCII letter case.
#include <filesystem>
#include <string_view>

namespace kr {

// True when a relative "a/b/c" path stays inside the folder it is joined to:
// not absolute, no backslash, no NUL, no empty, "." or ".." component.
bool is_contained_relative_path(std::string_view path);

// Finds the regular file root/path, matching components case-insensitively
// when the exact path is absent. The path must be contained (see above).
bool find_regular_file_any_case(const std::filesystem::path& root, std::string_view path, std::filesystem::path& found);

}  // namespace kr
