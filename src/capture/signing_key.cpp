/*
 * Finds, checks, creates and stores the key for signing GIFs. gif_signing_key runs
 * read_signing_key once, on the environment value and the key file, and keeps the outcome for the
 * life of the process. Reading and storing share one format check, so what store_signing_key
 * accepts can be read back. A new key goes to a temporary file first and takes its final name only
 * when complete.
 */
#include "capture/signing_key.h"

#include "capture/capture_switches.h"
#include "platform/program_folder.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace kr {
namespace {

constexpr size_t kKeyLength = 48;

const char kFormText[] = "is not 48 characters of letters, digits, '-' and '_'";

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may take only part of the bytes, so the view shrinks by what was taken until
        // nothing is left.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

}  // namespace

bool valid_signing_key(std::string_view key) {
    if (key.size() != kKeyLength) return false;
    for (char c : key) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::filesystem::path signing_key_file() { return program_folder() / "save" / "gif_signing_key.txt"; }

std::optional<std::string> read_signing_key(const char* env_value, const std::filesystem::path& file,
                                            std::string& problem) {
    // A value that is set but malformed ends the search with a problem; the file is not tried in
    // its place.
    if (env_value && *env_value) {
        if (valid_signing_key(env_value)) return std::string(env_value);
        problem = std::string("the signing key in KR_GIFKEY ") + kFormText;
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = "no signing key (KR_GIFKEY or " + file.string() + ")";
        return std::nullopt;
    }
    // Far more than a key with its line break: anything longer is not a key.
    std::string text(kKeyLength + 8, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // A short file leaves unread zero bytes in the buffer, which are cut off here. A key ending in
    // "\r\n" gives 50 bytes, and the loop below brings them to 48.
    text.resize(size_t(in.gcount()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!valid_signing_key(text)) {
        problem = "the signing key in " + file.string() + " " + kFormText;
        return std::nullopt;
    }
    return text;
}

const std::optional<std::string>& gif_signing_key() {
    // The static is initialised once, even with several threads calling, so a key stored later is
    // not seen until the next start.
    static const std::optional<std::string> key = [] {
        std::string problem;
        auto found = read_signing_key(capture_switches().gif_key.c_str(), signing_key_file(), problem);
        if (!found) std::printf("gif metadata: %s; GIFs are exported unsigned\n", problem.c_str());
        return found;
    }();
    return key;
}

std::optional<std::string> random_signing_key() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    unsigned char bytes[kKeyLength];
    size_t got = 0;
    while (got < kKeyLength) {
        const ssize_t n = ::getrandom(bytes + got, kKeyLength - got, 0);
        // A signal may interrupt the call, and it may deliver fewer bytes than asked; the loop
        // goes on from the bytes it already has.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += size_t(n);
    }
    // 64 letters: the low six bits of a random byte pick one without bias.
    std::string key(kKeyLength, '\0');
    // A byte of 200 gives 200 & 63 = 8, the letter 'I'. Each letter is reached by exactly four of
    // the 256 byte values.
    for (size_t i = 0; i < kKeyLength; ++i) key[i] = kAlphabet[bytes[i] & 63];
    return key;
}

bool store_signing_key(const std::filesystem::path& file, std::string_view key) {
    if (!valid_signing_key(key)) return false;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path temp = file.string() + ".tmp";
    ::unlink(temp.c_str());
    // O_EXCL makes the open fail if anything, even a link, has taken the name since the unlink.
    // The mode is given at creation, so the file is at no time open to other users.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    std::string text(key);
    text += '\n';
    // The umask may have removed owner bits at creation, so the mode is set again before the key
    // is written. The fsync comes before the rename, so that a crash does not leave the final name
    // on a file whose bytes never reached the disk.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
    // The close stands first in the condition so that it runs even when a step before it failed.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace kr
