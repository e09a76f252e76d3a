/*
 * Tells regular files from everything else a path can name, opens them for reading and moves them
 * out of the way under a new name. Failures come back as a reason in words, taken from errno
 * before a later call can change it.
 */
#include "capture/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kr {

PathKind path_kind(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode) ? PathKind::regular : PathKind::other;
    // A dangling link also gives ENOENT. lstat does not follow links, so it fails only when the
    // path itself holds nothing.
    if (errno == ENOENT && ::lstat(path.c_str(), &st) != 0) return PathKind::missing;
    return PathKind::other;
}

FilePtr open_regular_file(const std::string& path, std::string* reason) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer. The type is then checked on the
    // descriptor, so what was checked is what gets read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (reason) *reason = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (reason) *reason = "not a regular file";
        return nullptr;
    }
    // Reads go on blocking as usual: a regular file never waits.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        if (reason) *reason = std::strerror(errno);
        ::close(fd);
    }
    return FilePtr(f);
}

std::string keep_aside(const std::string& path, std::string& reason) {
    for (int k = 1;; ++k) {
        const std::string name = path + ".refused" + (k == 1 ? "" : "." + std::to_string(k));
        // A hard link is made only where nothing is, so no file is ever replaced.
        if (::link(path.c_str(), name.c_str()) == 0) {
            // For a moment the file has both names. If the old one cannot be removed, the new one
            // is taken away again and the file stays where it was.
            if (::unlink(path.c_str()) == 0) return name;
            reason = std::strerror(errno);
            ::unlink(name.c_str());
            return {};
        }
        if (errno != EEXIST) {
            reason = std::strerror(errno);
            return {};
        }
    }
}

}  // namespace kr
