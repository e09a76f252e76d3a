#pragma once
// Files that a run reads and writes in place of the user's own: only a regular
// file, or a path where nothing is, is ever touched; a directory, FIFO,
// device or dangling link is refused without waiting on it.
#include <cstdio>
#include <memory>
#include <string>

namespace kr {

enum class PathKind { missing, regular, other };

// What lies at the path, following links (a dangling link is `other`).
PathKind path_kind(const std::string& path);

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for binary reading without blocking on what is not
// one; null with the reason ("not a regular file", or the system's words).
FilePtr open_regular_file(const std::string& path, std::string* reason);

// Gives the file at path the first free name of "<path>.refused",
// "<path>.refused.2", ... without ever replacing a file; the new name, or
// empty with the reason.
std::string keep_aside(const std::string& path, std::string& reason);

}  // namespace kr
