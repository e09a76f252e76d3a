/*
 * Packs folders into one archive held in memory, then puts it on disk. Collecting yields path and
 * content pairs in sorted order, and the builder keeps that order in both the table and the data.
 * Failures to open an input, exceed the size limit or write are thrown as runtime_error.
 */
#include "wakpack/wak_writer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kr {

void append_u32(std::vector<uint8_t>& out, uint32_t v) {
    // Low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> build_wak(const std::vector<WakFile>& files) {
    size_t toc = 0;
    // An entry is three 32-bit words (offset, size, path length) plus the path without a
    // terminator. One file "a/b" gives 15, so its data starts at 16 + 15 = 31.
    for (const WakFile& f : files) toc += 12 + f.path.size();
    size_t offset = 16 + toc;
    std::vector<uint8_t> out;
    append_u32(out, 0);
    append_u32(out, uint32_t(files.size()));
    append_u32(out, uint32_t(offset));
    append_u32(out, 0);
    for (const WakFile& f : files) {
        // Must precede the casts below, which would silently wrap larger values.
        if (offset + f.bytes.size() > 0xffffffffu) throw std::runtime_error("wakpack: archive larger than 4 GiB");
        append_u32(out, uint32_t(offset));
        append_u32(out, uint32_t(f.bytes.size()));
        append_u32(out, uint32_t(f.path.size()));
        out.insert(out.end(), f.path.begin(), f.path.end());
        offset += f.bytes.size();
    }
    for (const WakFile& f : files) out.insert(out.end(), f.bytes.begin(), f.bytes.end());
    return out;
}

static std::vector<uint8_t> read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("wakpack: cannot read " + p.string());
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<WakFile> collect_wak_files(const std::filesystem::path& root, const std::vector<std::string>& subs) {
    std::vector<WakFile> files;
    // Overlapping subs list their shared files twice.
    for (const std::string& sub : subs) {
        std::filesystem::path dir = root / sub;
        // A missing folder is skipped without an error.
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            files.push_back({std::filesystem::relative(e.path(), root).generic_string(), read_all(e.path())});
        }
    }
    std::sort(files.begin(), files.end(), [](const WakFile& a, const WakFile& b) { return a.path < b.path; });
    return files;
}

void write_bytes_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // A bare file name has no parent to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("wakpack: cannot write " + path.string());
}

}  // namespace kr
