#pragma once
// The game's data archive data.wak, with in-memory overrides set by mods and
// the loose files of the game folder as fallback for "mods/" and "data/".
#include <cstdint>
#include <filesystem>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/fnv_hash.h"

namespace kr {

struct WakEntry {
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;  // as stored, in its own letter case
};

class Wak {
public:
    using PathMap = std::unordered_map<std::string, size_t, FnvHash, std::equal_to<>>;
    using OverrideMap = std::unordered_map<std::string, std::vector<uint8_t>, FnvHash, std::equal_to<>>;

    // Opens and indexes the archive; throws on any fault of the file.
    explicit Wak(const std::filesystem::path& path);

    void set_loose_root(const std::filesystem::path& folder);

    const WakEntry* find_entry(std::string_view path) const;
    // The whole contents of a file from the first source that has it:
    // overrides, the archive, then the loose files. False when none has it.
    bool read(std::string_view path, std::vector<uint8_t>& out) const;
    bool exists(std::string_view path) const;
    bool has_override(std::string_view path) const;
    void set_override(std::string_view path, std::vector<uint8_t> bytes);
    bool loose_file_path(std::string_view path, std::filesystem::path& out) const;
    bool read_loose_file(std::string_view path, std::vector<uint8_t>& out) const;

    std::filesystem::path path;
    std::vector<WakEntry> entries;
    PathMap by_path;
    PathMap by_lower_path;
    OverrideMap overrides;
    uint64_t override_count = 0;
    std::filesystem::path loose_root;

private:
    bool find_override(std::string_view path, std::vector<uint8_t>* out) const;
    mutable std::shared_mutex overrides_mutex_;
};

// Lower-cases ASCII letters byte by byte, as every archive lookup does.
std::string lower_ascii(std::string_view s);

}  // namespace kr
