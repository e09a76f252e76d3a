/*
 * Builds the new contents in a sibling file and renames it over the target as the last step.
 * Because both names share a folder, the rename stays within one file system and swaps the file in
 * a single step. Failures after the open go through one helper that deletes the sibling and turns
 * the error number into text.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace kr {

namespace {

// The whole run, through short writes and interruptions; false with errno set.
bool write_all(int fd, const FileBytes& piece) {
    const char* at = static_cast<const char*>(piece.data);
    size_t left = piece.size;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        // Interrupted before a byte was written: the same run is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so the caller is given EIO to report.
            if (n == 0) errno = EIO;
            return false;
        }
        at += n;
        left -= size_t(n);
    }
    return true;
}

FileWrite failed(const std::filesystem::path& temporary, int error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return {std::strerror(error)};
}

}  // namespace

FileWrite replace_file(const std::filesystem::path& path, std::initializer_list<FileBytes> pieces) {
    std::filesystem::path temporary = path;
    temporary += ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return {std::strerror(errno)};
    for (const FileBytes& piece : pieces) {
        if (!write_all(fd, piece)) {
            // Saved first, since close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return failed(temporary, error);
        }
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) return failed(temporary, errno);
    std::error_code ec;
    const std::filesystem::perms old = std::filesystem::status(path, ec).permissions();
    // With no old file to copy from, the mode stays 0666 less the umask. An error here does not
    // stop the replacement.
    if (!ec && old != std::filesystem::perms::unknown) std::filesystem::permissions(temporary, old, ec);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) return failed(temporary, errno);
    return {};
}

std::string write_failure_line(const char* what, const std::filesystem::path& path, const FileWrite& failed) {
    return std::string(what) + ": cannot write " + path.string() + ": " + failed.reason;
}

bool replace_file_or_report(const char* what, const std::filesystem::path& path,
                            std::initializer_list<FileBytes> pieces) {
    const FileWrite w = replace_file(path, pieces);
    if (!w) std::fprintf(stderr, "%s\n", write_failure_line(what, path, w).c_str());
    return bool(w);
}

}  // namespace kr
