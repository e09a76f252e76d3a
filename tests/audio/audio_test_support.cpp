/*
 * Sets up what the audio tests run against: scratch folders, game folders made of links and bank
 * files, and sound_relay child processes. A child goes from spawn_relay to wait_child, which reaps
 * it, and run_relay joins the two. wait_stopped only reads /proc, so it works on processes that
 * are not children and reaps nothing. Setup steps that fail mostly throw, while the waits report
 * failure through their return value.
 */
#include "audio_test_support.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/process_handle.h"

// POSIX has the program declare environ itself; spawn_relay walks it up to its null entry.
extern char** environ;

namespace kr::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp replaces the six X in place, so it needs a writable string, which then holds the
    // real path.
    std::string pattern = (fs::temp_directory_path() / "kr_audio_test_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor; the folder
    // is then left behind.
    fs::remove_all(path_, ec);
}

std::string relay_program() { return std::string(KR_TEST_BIN_DIR) + "/sound_relay"; }
std::string demo_game_folder() { return KR_TEST_GAME_DIR; }

void make_game_folder(const std::string& folder, bool with_libraries,
                      const std::vector<std::pair<std::string, std::string>>& banks) {
    // The links are made before any folder is, so with libraries the folder has to exist already
    // and must not hold entries of these names: create_symlink throws in both cases.
    if (with_libraries)
        for (const char* lib : {"libfmod.so", "libfmodstudio.so"})
            fs::create_symlink(demo_game_folder() + "/" + lib, folder + "/" + lib);
    fs::create_directories(folder + "/data/audio/Desktop");
    for (const auto& [name, text] : banks) write_file(folder + "/data/audio/Desktop/" + name, text);
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    // A file that cannot be opened gives an empty list, and a newline at the very end adds no
    // empty line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> lines_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.starts_with(prefix)) out.push_back(l);
    return out;
}

std::optional<int> wait_child(pid_t pid, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        // Without WUNTRACED a merely stopped child is not reported, so the status means an exit or
        // a signal: exit code 3 gives 3, SIGKILL (9) gives 137.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // waitpid fails when the pid is not our child or was reaped before, so a second wait for
        // the same child ends here.
        if (r < 0) return std::nullopt;
        // The limit is tested after waitpid, so a child that has already ended gives its code even
        // with a timeout of 0. The blocking waitpid after the kill leaves no zombie.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool wait_gone(pid_t pid, int timeout_ms) {
    ProcessHandle p;
    // A process that cannot be opened counts as gone, whatever the reason.
    if (p.open(pid) != ProcessHandle::OpenResult::Opened) return true;
    return p.wait_for_exit(timeout_ms);
}

bool wait_stopped(pid_t pid, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The program name stands in brackets and may itself hold spaces or brackets, so the
        // search runs from the end: in "12 (a) b) T 1" the state is two characters after the last
        // bracket. A vanished process gives empty text and is polled until the limit.
        std::size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

pid_t spawn_relay(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::string program = relay_program();
    std::vector<char*> argv{program.data()};
    // posix_spawn wants char* entries; they point into args, which outlives the call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // getenv answers with the first entry of a name, so the given ones go in front.
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, so any value but 0 is a
    // failure.
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start sound_relay");
    return pid;
}

std::optional<int> run_relay(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return wait_child(spawn_relay(args, env), 10000);
}

// Linux shows POSIX shared memory objects as files in /dev/shm.
bool shm_object_exists(const std::string& name) { return fs::exists("/dev/shm/" + name); }

}  // namespace kr::test
