#pragma once
// A process we started or watch, held through a pidfd so that waits never race
// with process-id reuse.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kr {

class ProcessHandle {
public:
    enum class OpenResult { Opened, Gone, Failed };

    ProcessHandle() = default;
    ~ProcessHandle();
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;

    // Starts `program` with the argument vector program, args...: no shell, no
    // PATH search, the caller's environment and current folder, no descriptors
    // beyond standard input, output and error, an empty signal mask.
    bool spawn(const std::string& program, const std::vector<std::string>& args);
    // Opens an existing process for waiting. Gone: no process has that id.
    OpenResult open(pid_t pid);

    // Waits up to timeout_ms (0: just tests) and answers whether the process has
    // ended. A child of ours is reaped here and its exit code kept.
    bool wait_for_exit(int timeout_ms);
    // Exit code of a reaped child; a child ended by a signal gives 128 + signal.
    std::optional<int> exit_code() const { return exit_code_; }

    pid_t id() const { return pid_; }
    bool is_open() const { return fd_ >= 0; }
    // Lets go of the process without waiting for it.
    void close();

private:
    int fd_ = -1;
    pid_t pid_ = 0;
    std::optional<int> exit_code_;
};

}  // namespace kr
