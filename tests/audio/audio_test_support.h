#pragma once
// Shared helpers of the audio tests: scratch folders, game folders with the
// stand-in libraries and banks of a test's own, and waiting for the host.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kr::test {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string relay_program();
std::string demo_game_folder();

// Links the stand-in libraries of the demo game into `folder` and writes the
// given banks (file name, contents) into its bank folder.
void make_game_folder(const std::string& folder, bool with_libraries,
                      const std::vector<std::pair<std::string, std::string>>& banks);

void write_file(const std::string& path, const std::string& text);
std::vector<std::string> read_lines(const std::string& path);
// The lines of `lines` that begin with `prefix`.
std::vector<std::string> lines_starting(const std::vector<std::string>& lines, const std::string& prefix);

// Polls `pred` until it holds or timeout_ms has passed; its last answer. The
// limit only catches a real hang: a loaded machine may take its time.
template <typename Pred>
bool eventually(Pred pred, int timeout_ms = 60000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

// Waits for a child process of ours to end and reaps it: its exit code (128 +
// the signal when a signal ended it), or nothing when it still ran after
// timeout_ms, in which case it is killed and reaped.
std::optional<int> wait_child(pid_t pid, int timeout_ms);
// Waits for any process to disappear; false when it still runs after timeout_ms.
bool wait_gone(pid_t pid, int timeout_ms);
// Waits until the process shows as stopped by a signal.
bool wait_stopped(pid_t pid, int timeout_ms);

// Starts sound_relay with the given arguments; `env` holds NAME=value entries
// that take the place of the test's own ones.
pid_t spawn_relay(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
// Runs sound_relay to its end: its exit code as wait_child gives it, nothing
// when it hung for 10 s.
std::optional<int> run_relay(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

bool shm_object_exists(const std::string& name);

}  // namespace kr::test
