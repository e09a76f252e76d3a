/*
 * Keeps one process-wide list of paths and vets a single file on request. A file is opened first
 * and then judged through its descriptor: kind and size before the buffer is sized from them, then
 * the full read, then a trial parse. The parsed tree is dropped, since callers get the raw bytes;
 * a refusal leaves those bytes empty and puts a fixed text in the reason.
 */
#include "entities/bones_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <set>
#include <string_view>

#include "data/xml.h"

namespace kr {

namespace {

std::vector<std::string>& bones_list() {
    static std::vector<std::string> list;
    return list;
}

// Closes the descriptor when the read ends.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool refuse(std::string& reason, const char* text) {
    reason = text;
    return false;
}

// Reads size bytes at most; fewer when the file ends (or fails) first.
size_t read_up_to(int fd, uint8_t* out, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        // A read may deliver less than asked, so the loop goes on from where it stopped; 0 (end of
        // file) and a negative result (failure) both end it.
        if (n <= 0) break;
        got += size_t(n);
    }
    return got;
}

}  // namespace

const std::vector<std::string>& bones_files() { return bones_list(); }

void set_bones_files(std::vector<std::string> paths) { bones_list() = std::move(paths); }

bool read_bones_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
    bytes.clear();
    // No symlink is followed, and opening a FIFO does not wait for a writer.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) {
        struct stat link {};
        // O_NOFOLLOW has already made the open fail on a link; this look at the path only picks
        // the reason text.
        const bool is_link = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        return refuse(reason, is_link ? "not a regular file" : "cannot be opened");
    }
    struct stat info {};
    // Asking the descriptor, not the path, describes the very file read below, even if the path is
    // replaced meanwhile.
    if (::fstat(file.fd, &info) != 0) return refuse(reason, "cannot be opened");
    if (!S_ISREG(info.st_mode)) return refuse(reason, "not a regular file");
    if (info.st_size == 0) return refuse(reason, "empty");
    if (uint64_t(info.st_size) > kMaxBonesFileBytes) return refuse(reason, "larger than 1048576 bytes");
    bytes.resize(size_t(info.st_size));
    // The file can shrink after its size was taken; a partly filled buffer is never handed out.
    if (read_up_to(file.fd, bytes.data(), bytes.size()) < bytes.size()) {
        bytes.clear();
        return refuse(reason, "shorter than its size");
    }
    std::unique_ptr<XmlElement> root;
    try {
        root = parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        bytes.clear();
        return refuse(reason, "bad XML");
    }
    if (!root || root->name != "Entity") {
        bytes.clear();
        return refuse(reason, "no entity");
    }
    return true;
}

void report_refused_bones_file(const std::string& path, const std::string& reason) {
    static std::set<std::string> reported;
    if (reported.insert(path).second)
        std::fprintf(stderr, "SpawnApparition: bones file %s: %s%c", path.c_str(), reason.c_str(), '\n');
}

}  // namespace kr
