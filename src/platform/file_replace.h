#pragma once
// Files written whole or not at all. The bytes go to "<path>.new"; every write
// and the close are checked, and only then is it renamed over the path, so a
// full disk or a refused write leaves the old file as it was and no part of
// the new one behind.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// A run of bytes of the file, held by the caller for the call.
struct FileBytes {
    const void* data = nullptr;
    size_t size = 0;
    FileBytes(const void* bytes, size_t count) : data(bytes), size(count) {}
    FileBytes(std::string_view text) : data(text.data()), size(text.size()) {}
    FileBytes(const std::string& text) : data(text.data()), size(text.size()) {}
    FileBytes(const std::vector<uint8_t>& bytes) : data(bytes.data()), size(bytes.size()) {}
};

// The outcome of a write: true when the whole file is in place.
struct FileWrite {
    std::string reason;  // why not, as the system says it; empty when written
    explicit operator bool() const { return reason.empty(); }
};

// Writes the pieces one after another in place of `path`; the new file keeps
// the permissions of the one it replaces.
FileWrite replace_file(const std::filesystem::path& path, std::initializer_list<FileBytes> pieces);

// The line of a failed write, "<what>: cannot write <path>: <reason>".
std::string write_failure_line(const char* what, const std::filesystem::path& path, const FileWrite& failed);

// replace_file, printing write_failure_line to standard error when it fails.
bool replace_file_or_report(const char* what, const std::filesystem::path& path,
                            std::initializer_list<FileBytes> pieces);

}  // namespace kr
