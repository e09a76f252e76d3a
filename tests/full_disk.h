#pragma once
// Places where writes fail, for the tests of writers that must say so and
// keep the old file: a full file system, or a limit on the size of files.
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kr::test {

// A small tmpfs over `folder`, in a mount namespace of this process's own
// (the programs it starts share it). The process may lack the right to
// mount one: mounted() then says so and the folder stays as it was.
class FullFileSystem {
public:
    explicit FullFileSystem(std::filesystem::path folder) : folder_(std::move(folder)) {
        mounted_ = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~FullFileSystem() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    // Takes every byte left, after the test has put its old files in place.
    void fill() const {
        std::FILE* filler = std::fopen((folder_ / "filler").c_str(), "wb");
        const std::vector<char> block(4096, 'x');
        while (filler && std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        if (filler) std::fclose(filler);
    }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// Writes past `bytes` into any regular file fail (EFBIG) in this process and
// the programs it starts, while the limit lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

}  // namespace kr::test
