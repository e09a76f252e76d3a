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
    double after_seconds;  // with a second after each step: early in start-up, or after the world
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StoppableStartUp : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    }
    kr::test::ScratchFolder scratch{"kr_stoppable_startup"};
};

// A start-up slowed to a second per step ends soon after the signal, through
// the normal shutdown: exit code 0, no frame drawn, no failure.
TEST_P(StoppableStartUp, SignalEndsTheRunCleanly) {
    const StopCase& c = GetParam();
    std::vector<std::string> env = display_environment(scratch.path());
    env.push_back("KR_STARTDELAY=1000");
    const ProgramRun r =
        run_program({kProgram.string(), kArchive, "--frames", "5"}, env, scratch.path(), {c.signal, c.after_seconds});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_GT(r.seconds_after_signal, 0.0) << "ended before the signal: " << r.out;
    EXPECT_LT(r.seconds_after_signal, 2.0);
    EXPECT_NE(r.out.find("data.wak: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ran "), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("fatal"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppableStartUp,
                         ::testing::Values(StopCase{"TermEarly", SIGTERM, 2.5}, StopCase{"IntAfterWorld", SIGINT, 9.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
