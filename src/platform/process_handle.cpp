/*
 * Starts a child or attaches to a running process, and in both cases ends up with a pidfd that
 * waits can poll. One object holds one process at a time: spawn and open refuse while fd_ is set.
 * wait_for_exit notices the end and, for a child, also reaps it and keeps the exit code, which
 * outlives close.
 */
#include "platform/process_handle.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

extern char** environ;

namespace kr {

namespace {

int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

ProcessHandle::~ProcessHandle() { close(); }

// The source is left with fd_ at -1, so its destructor does not close the descriptor now owned
// here.
ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      pid_(std::exchange(other.pid_, 0)),
      exit_code_(std::exchange(other.exit_code_, std::nullopt)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        pid_ = std::exchange(other.pid_, 0);
        exit_code_ = std::exchange(other.exit_code_, std::nullopt);
    }
    return *this;
}

bool ProcessHandle::spawn(const std::string& program, const std::vector<std::string>& args) {
    if (fd_ >= 0 || program.empty()) return false;
    std::vector<char*> argv;
    // Room for the program name and the closing null. The pointers borrow from the caller's
    // strings, which outlive the spawn call.
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_init(&attr);
    sigset_t empty;
    sigemptyset(&empty);
    // A child inherits the signal mask, so signals blocked in this thread would otherwise stay
    // blocked in it.
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;

    // Our unreaped child keeps its id, so opening the pidfd now cannot race.
    int fd = open_pidfd(pid);
    // Without a pidfd the child could not be watched, so it is ended and reaped before the failure
    // is reported.
    if (fd < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return false;
    }
    fd_ = fd;
    pid_ = pid;
    exit_code_.reset();
    return true;
}

ProcessHandle::OpenResult ProcessHandle::open(pid_t pid) {
    if (fd_ >= 0 || pid <= 0) return OpenResult::Failed;
    int fd = open_pidfd(pid);
    if (fd < 0) return errno == ESRCH ? OpenResult::Gone : OpenResult::Failed;
    fd_ = fd;
    pid_ = pid;
    exit_code_.reset();
    return OpenResult::Opened;
}

bool ProcessHandle::wait_for_exit(int timeout_ms) {
    // After close only a kept exit code can still prove that the process ended.
    if (fd_ < 0) return exit_code_.has_value();
    // A pidfd becomes readable when its process ends.
    pollfd p{fd_, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeout_ms);
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0) return false;
    // waitid works only on our own children, so for another process the answer is true while
    // exit_code_ stays empty. A child killed by signal 9 gives 137.
    if (!exit_code_) {
        siginfo_t info{};
        if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(fd_), &info, WEXITED | WNOHANG) == 0 &&
            info.si_pid != 0)
            exit_code_ = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    }
    return true;
}

void ProcessHandle::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace kr
