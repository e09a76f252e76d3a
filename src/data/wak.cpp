/*
 * Indexes an archive once at construction and then serves file contents by path. A lookup tries
 * the overrides, then the archive index, then loose files on disk. The index keeps only offsets
 * and sizes, so each archive read opens the file again and shares no file position with other
 * reads. The overrides sit behind a reader-writer lock; the archive index is filled in the
 * constructor and read without one.
 */
#include "data/wak.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "data/binary_file.h"
#include "data/loose_path.h"

namespace kr {

namespace {

constexpr uint32_t kMaxPathLength = 4096;
constexpr uint64_t kRecordFixedBytes = 12;

// Assembles the word from little-endian bytes whatever the host's order: 01 02 00 00 gives 513.
bool read_u32(std::FILE* f, uint32_t& v) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, f) != 4) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

uint64_t file_size(std::FILE* f) {
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || st.st_size < 0) return 0;
    return uint64_t(st.st_size);
}

}  // namespace

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    // The cast matters because tolower is undefined for negative char values other than EOF.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Wak::Wak(const std::filesystem::path& archive) : path(archive) {
    BinaryFile f = open_binary_file(path);
    const uint64_t total = file_size(f.get());
    uint32_t header[4];
    for (uint32_t& word : header)
        if (!read_u32(f.get(), word)) throw std::runtime_error("wak: truncated header/TOC");
    // Of the four header words only the second, the number of records, is used.
    const uint32_t count = header[1];
    // Every record needs at least its three words: a count the file cannot
    // hold is refused before anything is sized for it.
    if (uint64_t(count) * kRecordFixedBytes > total - 16) throw std::runtime_error("wak: truncated header/TOC");
    // The load factor is set before reserve, which derives its bucket count from it.
    by_path.max_load_factor(1.0f);
    by_lower_path.max_load_factor(1.0f);
    entries.reserve(count);
    by_path.reserve(count);
    by_lower_path.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        WakEntry e;
        uint32_t length = 0;
        if (!read_u32(f.get(), e.offset) || !read_u32(f.get(), e.size) || !read_u32(f.get(), length))
            throw std::runtime_error("wak: truncated header/TOC");
        // Bounds the buffer that a single record can ask for before its path is read.
        if (length > kMaxPathLength) throw std::runtime_error("wak: corrupt path length");
        e.path.resize(length);
        if (length > 0 && std::fread(e.path.data(), 1, length, f.get()) != length)
            throw std::runtime_error("wak: truncated path");
        // The current size is the index this entry is about to get, so both maps are filled before
        // the push, which also moves the path away. With duplicate paths, try_emplace keeps the
        // first.
        by_path.try_emplace(e.path, entries.size());
        by_lower_path.try_emplace(lower_ascii(e.path), entries.size());
        entries.push_back(std::move(e));
    }
}

void Wak::set_loose_root(const std::filesystem::path& folder) { loose_root = folder; }

// The exact spelling wins, so entries that differ only in letter case stay reachable; other
// spellings get the first entry with that lower-case form. The pointer is valid only while entries
// is not changed.
const WakEntry* Wak::find_entry(std::string_view p) const {
    auto it = by_path.find(p);
    if (it == by_path.end()) {
        it = by_lower_path.find(lower_ascii(p));
        if (it == by_lower_path.end()) return nullptr;
    }
    return &entries[it->second];
}

bool Wak::find_override(std::string_view p, std::vector<uint8_t>* out) const {
    std::shared_lock lock(overrides_mutex_);
    if (overrides.empty()) return false;
    auto it = overrides.find(lower_ascii(p));
    if (it == overrides.end()) return false;
    // The bytes are copied under the lock, so a concurrent set_override cannot replace them
    // midway.
    if (out) *out = it->second;
    return true;
}

bool Wak::read(std::string_view p, std::vector<uint8_t>& out) const {
    if (find_override(p, &out)) return true;
    // Once the archive lists the path, a failed read throws instead of falling through to the
    // loose files.
    if (const WakEntry* e = find_entry(p)) {
        BinaryFile f = open_binary_file(path);
        // The stored range must lie inside the file before a buffer is sized for it.
        if (uint64_t(e->offset) + e->size > file_size(f.get()) || fseeko(f.get(), off_t(e->offset), SEEK_SET) != 0)
            throw std::runtime_error("wak: failed reading " + e->path);
        out.resize(e->size);
        if (e->size > 0 && std::fread(out.data(), 1, e->size, f.get()) != e->size)
            throw std::runtime_error("wak: failed reading " + e->path);
        return true;
    }
    return read_loose_file(p, out);
}

bool Wak::exists(std::string_view p) const {
    if (find_override(p, nullptr)) return true;
    if (find_entry(p)) return true;
    std::filesystem::path disk;
    if (!loose_file_path(p, disk)) return false;
    // loose_file_path can accept a mods path that has no file yet, so the disk is asked too; the
    // error code form reports failure without throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(disk, ec);
}

bool Wak::has_override(std::string_view p) const { return find_override(p, nullptr); }

void Wak::set_override(std::string_view p, std::vector<uint8_t> bytes) {
    std::unique_lock lock(overrides_mutex_);
    overrides.insert_or_assign(lower_ascii(p), std::move(bytes));
    // Counts calls, so replacing an existing override raises it as well.
    ++override_count;
}

// A true result does not mean the file exists: a missing mods path is accepted if it resolves
// inside the root. A missing data path returns false but still sets out.
bool Wak::loose_file_path(std::string_view p, std::filesystem::path& out) const {
    if (loose_root.empty()) return false;
    if (!is_data_or_mods_path(p)) return false;
    const bool is_mods = lower_ascii(p).starts_with("mods/");
    const bool is_data = !is_mods;
    const std::filesystem::path candidate = loose_root / std::string(p);
    std::filesystem::path found;
    if (find_regular_file_any_case(loose_root, p, found)) {
        out = found;
        return true;
    }
    // The root may itself be the data folder. With root /game/data, "data/a.xml" is first sought
    // at /game/data/data/a.xml, then at /game/data/a.xml.
    if (is_data && loose_root.filename() == "data") {
        const std::filesystem::path parent = loose_root.parent_path();
        if (find_regular_file_any_case(parent, p, found)) {
            out = found;
            return true;
        }
        out = parent / std::string(p);
        return false;
    }
    out = candidate;
    return is_mods && resolves_inside(loose_root, candidate);
}

bool Wak::read_loose_file(std::string_view p, std::vector<uint8_t>& out) const {
    std::filesystem::path disk;
    if (!loose_file_path(p, disk)) return false;
    BinaryFile f(std::fopen(disk.c_str(), "rb"));
    if (!f) return false;
    struct stat st {};
    // Opening a directory for reading can succeed, so the type is checked on the open handle.
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const uint64_t length = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    out.resize(length);
    return length == 0 || std::fread(out.data(), 1, length, f.get()) == length;
}

}  // namespace kr
