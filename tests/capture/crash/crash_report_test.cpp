/*
 * Crashes forked children on purpose and checks, from the parent, the signal that ended each child
 * and the report it left on standard error. crash_in_child redirects the child's output into two
 * pipes, installs the report filter there and runs the body; the parent drains the pipes and then
 * collects the exit status.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <string>

#include "capture/crash_report.h"

namespace {

struct Child {
    int term_signal = 0;
    std::string out, err;
};

std::string drain(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    close(fd);
    return s;
}

// Runs body in a child with the crash report installed and returns what the
// child printed and the signal that ended it.
template <class F>
Child crash_in_child(F body) {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    // Text still buffered here would be copied by fork and could turn up again in the child's
    // output.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        kr::install_crash_report_filter();
        body();
        _exit(0);
    }
    // read reports end of file once all write ends are closed, so drain would never return while
    // the parent held these.
    close(out[1]);
    close(err[1]);
    Child c;
    c.out = drain(out[0]);
    c.err = drain(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) c.term_signal = WTERMSIG(status);
    return c;
}

// volatile forces a real load, so the compiler cannot take the pointer for a known null.
int* volatile g_null = nullptr;

// The store must reach the hardware and fault; a build that checks pointers
// before each store would stop here with its own message instead.
__attribute__((noinline, no_sanitize("null"))) void write_through_null() { *g_null = 42; }

TEST(CrashReport, NullWriteIsReportedAndEndsWithTheSignal) {
    Child c = crash_in_child([] {
        std::printf("before the crash\n");
        write_through_null();
    });
    EXPECT_EQ(c.term_signal, SIGSEGV);
    EXPECT_EQ(c.out, "before the crash\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(c.err, m, std::regex("^crash: exception 0xc0000005 at 0x[0-9a-f]+\n")));
    const std::regex frame("  #([0-9]+) (.+)\\+0x[0-9a-f]+ :0\n");
    int frames = 0;
    for (auto it = std::sregex_iterator(c.err.begin(), c.err.end(), frame); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ(std::stoi((*it)[1]), frames);
        ++frames;
    }
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 40);
    EXPECT_NE(c.err.find("write_through_null"), std::string::npos) << c.err;
}

TEST(CrashReport, EveryFatalSignalIsReported) {
    const struct {
        int sig;
        const char* code;
    } cases[] = {{SIGABRT, "0x40000015"}, {SIGILL, "0xc000001d"}, {SIGBUS, "0x80000002"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        Child child = crash_in_child([&] { raise(c.sig); });
        EXPECT_EQ(child.term_signal, c.sig);
        // rfind with position 0 matches at the very start, so nothing may come before the report.
        EXPECT_EQ(child.err.rfind(std::string("crash: exception ") + c.code, 0), 0u) << child.err;
    }
}

TEST(CrashReport, DeepRecursionIsReported) {
    Child c = crash_in_child([] {
        struct R {
            static int down(int n) {
                volatile char pad[4096];
                pad[0] = char(n);
                // Adding pad[0] after the call keeps it from being a tail call, so each level
                // holds its 4096 bytes; an 8 MiB stack is used up after about 2000 levels, far
                // below the limit of 1 << 30.
                return n < 1 << 30 ? down(n + 1) + pad[0] : 0;
            }
        };
        R::down(0);
    });
    EXPECT_EQ(c.term_signal, SIGSEGV);
    EXPECT_EQ(c.err.rfind("crash: exception 0xc0000005", 0), 0u);
}

}  // namespace
