#include "lua/persistent_flags.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kr {

namespace {

// A flag that holds a line end would come back as other flags.
bool writable_flag(const std::string& name) {
    for (char c : name)
        if (c == '\n' || c == '\r') return false;
    return true;
}

void report_write_failure(const std::filesystem::path& file, const char* reason) {
    std::fprintf(stderr, "persistent flags: cannot write %s: %s%c", file.string().c_str(), reason, '\n');
}

}  // namespace

void PersistentFlags::load_flag_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::unique_lock lock(mutex_);
    file_ = file;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        while (stop > start && (text[stop - 1] == '\r' || text[stop - 1] == ' ')) --stop;
        if (stop > start) flags_.insert(text.substr(start, stop - start));
        start = end + 1;
    }
}

bool PersistentFlags::add_profile_flags(const std::filesystem::path& flags_folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(flags_folder, ec)) return false;
    std::set<std::string> found;
    for (std::filesystem::directory_iterator it(flags_folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) found.insert(it->path().filename().string());
    std::unique_lock lock(mutex_);
    flags_.merge(found);
    profile_flags_read_ = true;
    return true;
}

bool PersistentFlags::add(const std::string& name) {
    {
        std::unique_lock lock(mutex_);
        if (!flags_.insert(name).second) return false;
    }
    write();
    return true;
}

bool PersistentFlags::remove(const std::string& name) {
    {
        std::unique_lock lock(mutex_);
        if (flags_.erase(name) == 0) return false;
    }
    write();
    return true;
}

bool PersistentFlags::has(const std::string& name, bool host_default) const {
    std::shared_lock lock(mutex_);
    if (flags_.count(name)) return true;
    return host_default && !profile_flags_read_;
}

bool PersistentFlags::profile_flags_read() const {
    std::shared_lock lock(mutex_);
    return profile_flags_read_;
}

std::size_t PersistentFlags::size() const {
    std::shared_lock lock(mutex_);
    return flags_.size();
}

std::set<std::string> PersistentFlags::names() const {
    std::shared_lock lock(mutex_);
    return flags_;
}

std::filesystem::path PersistentFlags::flag_file() const {
    std::shared_lock lock(mutex_);
    return file_;
}

void PersistentFlags::write() const {
    // Whoever writes last built its text after every change before it.
    std::lock_guard turn(write_mutex_);
    std::filesystem::path file;
    {
        std::shared_lock lock(mutex_);
        if (file_.empty()) return;
        file = file_;
        size_t size = 0;
        for (const std::string& flag : flags_) size += flag.size() + 1;
        text_.clear();
        text_.reserve(size);
        for (const std::string& flag : flags_) {
            if (!writable_flag(flag)) continue;
            text_ += flag;
            text_ += '\n';
        }
    }
    std::filesystem::path temporary = file;
    temporary += ".new";
    std::FILE* out = std::fopen(temporary.string().c_str(), "wb");
    if (!out) {
        report_write_failure(file, std::strerror(errno));
        return;
    }
    const bool written = std::fwrite(text_.data(), 1, text_.size(), out) == text_.size();
    const int write_error = errno;
    if (std::fclose(out) != 0 || !written) {
        report_write_failure(file, std::strerror(written ? errno : write_error));
        std::remove(temporary.string().c_str());
        return;
    }
    if (std::rename(temporary.string().c_str(), file.string().c_str()) != 0) {
        report_write_failure(file, std::strerror(errno));
        std::remove(temporary.string().c_str());
    }
}

PersistentFlags& persistent_flags() {
    static PersistentFlags flags;
    return flags;
}

}  // namespace kr
