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

// The one rule for every path that a script or a mod names (mod files, images,
// magic-number and material files, the dofile family) and for the archive's
// loose files: contained as above, first component "data" or "mods" in any
// letter case, and no drive ("C:" and the like) anywhere.
bool is_data_or_mods_path(std::string_view path);

// Whether the file's real location, with every symlink resolved, lies inside
// the root's real location.
bool resolves_inside(const std::filesystem::path& root, const std::filesystem::path& file);

// Finds the regular file root/path, matching components case-insensitively
// when the exact path is absent. The path must be contained (see above); a
// file whose symlinks lead out of the root is not found.
bool find_regular_file_any_case(const std::filesystem::path& root, std::string_view path, std::filesystem::path& found);

}  // namespace kr
