/*
 * Keeps a set of names in memory and mirrors it to a text file, one name per line. Start-up fills
 * the set without writing anything; a later add or remove changes it under the exclusive lock,
 * releases that lock and then calls write, which takes its own. Names merged from the profile
 * folder therefore reach the file with the first such change. Whether that folder has been read
 * also decides how has answers for unknown names.
 */
#include "lua/persistent_flags.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/file_replace.h"

namespace kr {

namespace {

// The cast keeps bytes from 0x80 up, as in UTF-8 names, from turning negative where char is signed
// and passing for control characters.
bool control_character(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// A flag that holds a line end would come back as other flags (a profile's
// file name may).
bool writable_flag(const std::string& name) {
    for (const char c : name)
        if (c == '\n' || c == '\r') return false;
    return true;
}

// Why a new flag is refused; null when it is not.
const char* refusal_of(const std::string& name, std::size_t flags_now) {
    if (name.size() > kMaxFlagBytes) return "longer than 256 bytes";
    for (const char c : name)
        if (control_character(c)) return "holds a control character";
    // The count is taken before the insertion, so with 99999 flags one more still fits.
    if (flags_now >= kMaxFlags) return "the file holds 100000 flags";
    return nullptr;
}

}  // namespace

void PersistentFlags::load_flag_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::unique_lock lock(mutex_);
    // The path is stored even when the file could not be opened, so later changes still have a
    // file to write to.
    file_ = file;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // For the line "a \r\n", end is 3 and stop backs up to 1, which leaves "a".
        size_t stop = end;
        while (stop > start && (text[stop - 1] == '\r' || text[stop - 1] == ' ')) --stop;
        if (stop > start && flags_.size() < kMaxFlags) flags_.insert(text.substr(start, stop - start));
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
        if (flags_.count(name)) return false;
        if (const char* why = refusal_of(name, flags_.size())) {
            std::fprintf(stderr, "persistent flags: a flag of %zu bytes refused: %s%c", name.size(), why, '\n');
            return false;
        }
        flags_.insert(name);
    }
    // write takes mutex_ itself, so calling it inside the block above would deadlock.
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
    // mutex_ is free again here, so slow disk work holds up no reader, while write_mutex_ still
    // guards text_.
    replace_file_or_report("persistent flags", file, {text_});
}

PersistentFlags& persistent_flags() {
    static PersistentFlags flags;
    return flags;
}

}  // namespace kr
