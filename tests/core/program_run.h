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

struct ProgramRun {
    int exit_code = -1;
    std::string out, err;
    double seconds = 0;
    double seconds_after_signal = 0;  // from the signal of SignalAfter to the end
};

// A signal sent to the running program once the given time has passed.
struct SignalAfter {
    int signal = 0;  // 0: none
    double seconds = 0;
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
                              const fs::path& cwd, const SignalAfter& signal = {}) {
    const kr::test::ScratchFolder capture("kr_program_output");
    const fs::path out = capture / "stdout", err = capture / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> a, e;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    e.push_back(nullptr);
    ProgramRun r;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()) == 0) {
        int status = 0;
        if (signal.signal) {
            const auto due = start + std::chrono::duration<double>(signal.seconds);
            while (std::chrono::steady_clock::now() < due && waitpid(pid, &status, WNOHANG) == 0) usleep(10000);
            if (waitpid(pid, &status, WNOHANG) == 0) {
                kill(pid, signal.signal);
                const auto sent = std::chrono::steady_clock::now();
                waitpid(pid, &status, 0);
                r.seconds_after_signal = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
            }
        } else {
            waitpid(pid, &status, 0);
        }
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

// The default run.sh gives a switch: `export NAME="${NAME:-value}"`.
inline std::string run_sh_default(const std::string& name) {
    const std::string script = slurp(fs::path(KR_TEST_SOURCE_DIR) / "run.sh");
    std::smatch m;
    if (!std::regex_search(script, m, std::regex(name + "=\"\\$\\{" + name + ":-([^}]*)\\}\""))) return {};
    return m[1];
}

inline const fs::path kProgram = fs::path(KR_TEST_BIN_DIR) / "kerva_castprobe";

// The variables a run needs to reach the display and the Vulkan driver.
inline std::vector<std::string> display_environment(const fs::path& home) {
    std::vector<std::string> env = {"HOME=" + home.string()};
    // The sanitizer settings too, so an instrumented engine reports like the test that runs it.
    for (const char* name : {"DISPLAY", "XAUTHORITY", "VK_DRIVER_FILES", "VK_ICD_FILENAMES", "XDG_RUNTIME_DIR",
                             "MESA_SHADER_CACHE_DIR", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    return env;
}
