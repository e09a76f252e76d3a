/*
 * Runs the program as a child process and sends it SIGTERM or SIGINT at chosen moments. One signal
 * during a slowed start-up has to lead to exit code 0, while two signals to a hung main thread
 * have to lead to exit code 1 and a fatal line. Both fixtures build an environment over a scratch
 * folder, hand run_program the signals with the text to wait for, and judge the ended run by its
 * exit code and its two output streams.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

struct StopCase {
    const char* name;
    int signal;
    const char* after_text;  // empty: right after the start, before main's first step
};

// gtest picks this overload by the parameter's type and prints the case's name in failure messages
// instead of a dump of its bytes.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StoppableStartUp : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    }
    kr::test::ScratchFolder scratch{"kr_stoppable_startup"};
};

// A start-up slowed to a second per step ends at the signal through the
// normal shutdown: exit code 0, no frame drawn, no failure.
TEST_P(StoppableStartUp, SignalEndsTheRunCleanly) {
    const StopCase& c = GetParam();
    std::vector<std::string> env = display_environment(scratch.path());
    env.push_back("KR_STARTDELAY=1000");
    env.push_back("KR_UNBUF=1");
    const ProgramRun r =
        run_program({kProgram.string(), kArchive, "--frames", "5"}, env, scratch.path(), {{c.signal}, c.after_text, 60});
    EXPECT_FALSE(r.hung) << r.out;
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // This holds for TermAtExec too: a signal sent before main's first step still lets the archive
    // line come out before the run ends.
    EXPECT_NE(r.out.find("data.wak: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ran "), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("fatal"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppableStartUp,
                         ::testing::Values(StopCase{"TermAtExec", SIGTERM, ""},
                                           StopCase{"TermEarly", SIGTERM, "data.wak: "},
                                           StopCase{"IntAfterWorld", SIGINT, "world: "}),
                         [](const auto& info) { return std::string(info.param.name); });

class SecondSignal : public ::testing::TestWithParam<std::vector<int>> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    }
    kr::test::ScratchFolder scratch{"kr_second_signal"};
};

// A main thread that never answers the first stop request ends at the second,
// of either kind.
TEST_P(SecondSignal, EndsAHungRunAtOnce) {
    std::vector<std::string> env = display_environment(scratch.path());
    // The hang comes at frame 3 of 10 and the signals wait for its message, so the first one meets
    // a main thread that is already stuck.
    env.push_back("KR_HANGAT=3");
    env.push_back("KR_UNBUF=1");
    const ProgramRun r = run_program({kProgram.string(), kArchive, "--frames", "10"}, env, scratch.path(),
                                     {GetParam(), "hanging at frame 3", 60, 0.5});
    EXPECT_FALSE(r.hung) << r.out;
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("fatal: stopped by a second signal\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("ran "), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Signals, SecondSignal,
                         ::testing::Values(std::vector<int>{SIGTERM, SIGTERM}, std::vector<int>{SIGTERM, SIGINT},
                                           std::vector<int>{SIGINT, SIGTERM}),
                         [](const auto& info) {
                             // Whatever is not SIGTERM is named Int, so a pair with a third kind
                             // of signal could repeat a test name, which gtest refuses.
                             const auto name = [](int s) { return s == SIGTERM ? "Term" : "Int"; };
                             return std::string(name(info.param[0])) + "Then" + name(info.param[1]);
                         });

}  // namespace
