#pragma once
// Scratch folders of the tests. Each is made fresh by mkdtemp under the system
// temporary folder ($TMPDIR), so that no two tests and no two test runs on the
// machine share one, and is removed with everything in it when its owner ends.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace kr::test {

class ScratchFolder {
public:
    // The folder's name begins with `stem`, which tells whose it is.
    explicit ScratchFolder(const std::string& stem = "kr_test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (stem + "_XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder " + pattern);
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The child process of a death test leaves its parent's folder alone.
        if (path_.empty() || ::getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})), owner_(other.owner_) {}
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
    pid_t owner_ = ::getpid();
};

// The scratch folder of the whole test process, for files that must outlive
// the call that wrote them (an archive read after its maker returned); removed
// when the process ends. Every test runs in a process of its own.
inline const ScratchFolder& process_scratch_folder() {
    static const ScratchFolder folder("kr_test_process");
    return folder;
}

// A new empty folder inside the process's scratch folder.
inline std::filesystem::path fresh_process_subfolder() {
    static std::atomic<int> serial{0};
    const std::filesystem::path dir = process_scratch_folder() / std::to_string(serial++);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace kr::test
