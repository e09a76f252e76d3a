#pragma once
// Writes data.wak archives: a 16-byte header (second word the file count), the
// table of contents, then each file's bytes in table order.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kr {

struct WakFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> build_wak(const std::vector<WakFile>& files);

// Every regular file under root/<sub> for each sub, archive path relative to root
// with "/" separators, sorted by path so that the archive is reproducible.
std::vector<WakFile> collect_wak_files(const std::filesystem::path& root, const std::vector<std::string>& subs);

void write_bytes_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

void append_u32(std::vector<uint8_t>& out, uint32_t v);

}  // namespace kr
