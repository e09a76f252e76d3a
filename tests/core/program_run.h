#pragma once
// Runs the built program the way a player's shell would, for the tests that
// check its printed lines, exit codes and files.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../scratch_folder.h"

namespace fs = std::filesystem;

// A program built with AddressSanitizer runs many times slower, so the hang
// limit grows by the factor its ctest time limits grow by (KR_TEST_TIME_SCALE
// in cmake/Testing.cmake).
#ifdef __SANITIZE_ADDRESS__
inline constexpr double kHangScale = 10;
#else
inline constexpr double kHangScale = 1;
#endif

struct ProgramRun {
    int exit_code = -1;
    std::string out, err;
    double seconds = 0;
    bool hung = false;                // killed at RunControl's hang limit
};

// What the test does to the running program: signals sent once a piece of
// text is in its standard output, and a limit that only a real hang reaches.
struct RunControl {
    std::vector<int> signals;  // sent one after another; none: the program runs to its end
    // With signals: the text to wait for. Empty: the signals go right after the
    // start, and the program starts with them blocked, so that they wait for
    // its first handler whatever the machine's load.
    std::string after_text;
    double hang_seconds = 600;  // the program is killed when it has run this long (times kHangScale)
    // Above 0: the last signal goes again this often until the program ends.
    // Two equal signals sent at once may reach the program as one; a repeat
    // is sure to arrive after the first was taken.
    double repeat_seconds = 0;
};

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program with exactly the environment given, standard output and error
// captured apart.
inline ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                              const fs::path& cwd, const RunControl& control = {}) {
    const kr::test::ScratchFolder capture("kr_program_output");
    const fs::path out = capture / "stdout", err = capture / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const bool signal_at_start = !control.signals.empty() && control.after_text.empty();
    if (signal_at_start) {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int sig : control.signals) sigaddset(&blocked, sig);
        posix_spawnattr_setsigmask(&attributes, &blocked);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    std::vector<char*> a, e;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    e.push_back(nullptr);
    ProgramRun r;
    auto start = std::chrono::steady_clock::now();
    const auto hang_due = start + std::chrono::duration<double>(control.hang_seconds * kHangScale);
    pid_t pid = 0;
    if (posix_spawn(&pid, a[0], &actions, &attributes, a.data(), e.data()) == 0) {
        int status = 0;
        bool ended = false, signalled = control.signals.empty();
        auto signalled_at = start;
        while (!ended) {
            if (!signalled && (signal_at_start || slurp(out).find(control.after_text) != std::string::npos)) {
                for (int sig : control.signals) kill(pid, sig);
                signalled = true;
                signalled_at = std::chrono::steady_clock::now();
            } else if (signalled && control.repeat_seconds > 0 &&
                       std::chrono::steady_clock::now() - signalled_at >
                           std::chrono::duration<double>(control.repeat_seconds)) {
                kill(pid, control.signals.back());
                signalled_at = std::chrono::steady_clock::now();
            }
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
            } else if (std::chrono::steady_clock::now() > hang_due) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                r.hung = true;
                ended = true;
            } else {
                usleep(10000);
            }
        }
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// How often the piece occurs in the text (overlapping occurrences count).
inline size_t count_of(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Every match of the pattern in the text, in order.
inline std::vector<std::smatch> line_matches(const std::string& text, const std::string& pattern) {
    std::vector<std::smatch> all;
    const std::regex line(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        all.push_back(*it);
    return all;
}

// The run's "end of run:" state line; empty without one.
inline std::string end_of_run_line(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex("end of run: [^\n]*")) ? m[0].str() : std::string();
}

// The default run.sh gives a switch: `export NAME="${NAME:-value}"`.
inline std::string run_sh_default(const std::string& name) {
    const std::string script = slurp(fs::path(KR_TEST_SOURCE_DIR) / "run.sh");
    std::smatch m;
    if (!std::regex_search(script, m, std::regex(name + "=\"\\$\\{" + name + ":-([^}]*)\\}\""))) return {};
    return m[1];
}

inline const fs::path kProgram = fs::path(KR_TEST_BIN_DIR) / "kerva_castprobe";

// The switches run.sh exports for its cast (KR_CLICKAT, KR_MOUSE, KR_MAKERTEST)
// and its save profile (XDG_DATA_HOME, run.sh's folder put in), as run.sh's
// defaults give them; one run.sh does not export is left out.
inline std::vector<std::string> run_sh_environment() {
    std::vector<std::string> env;
    for (const char* name : {"KR_CLICKAT", "KR_MOUSE", "KR_MAKERTEST", "XDG_DATA_HOME"}) {
        std::string value = run_sh_default(name);
        if (value.empty()) continue;
        if (const size_t root = value.find("$ROOT"); root != std::string::npos) value.replace(root, 5, KR_TEST_SOURCE_DIR);
        env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

// The variables a run needs to reach the display and the Vulkan driver.
inline std::vector<std::string> display_environment(const fs::path& home) {
    std::vector<std::string> env = {"HOME=" + home.string()};
    // The sanitizer settings too, so an instrumented engine reports like the test that runs it.
    for (const char* name : {"DISPLAY", "XAUTHORITY", "VK_DRIVER_FILES", "VK_ICD_FILENAMES", "XDG_RUNTIME_DIR",
                             "MESA_SHADER_CACHE_DIR", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    return env;
}
