#pragma once
// Runs the current test case again in a child process of this test program,
// with a lavapipe thread count of its own: for results that must not depend
// on how many threads run the kernels. The child finds the name of the file
// to write its results into in an environment variable; the parent reads it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace kr::test {

// The file a child writes its results into, named by the variable out_var; empty in the parent.
inline std::string child_out(const char* out_var) {
    const char* out = std::getenv(out_var);
    return out ? std::string(out) : std::string();
}

// In a child: the bytes into the file the parent named; false in the parent.
inline bool child_writes(const char* out_var, const std::vector<char>& bytes) {
    const std::string out = child_out(out_var);
    if (out.empty()) return false;
    std::ofstream(out, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return true;
}

// Runs the current test in a child with LP_NUM_THREADS = threads, the
// variables of `env` ("NAME=value") and out_var naming a file; what the child
// wrote there. `tag` tells the files of one test's children apart.
inline std::vector<char> run_test_in_child(const char* out_var, int threads, const std::vector<std::string>& env,
                                           const std::string& tag) {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file = std::string(t->test_suite_name()) + "_" + std::to_string(getpid()) + "_" + t->name() + "_" + tag;
    std::replace(file.begin(), file.end(), '/', '_');  // parameterised names hold slashes
    const std::filesystem::path out = std::filesystem::temp_directory_path() / (file + ".bin");
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("LP_NUM_THREADS=", 0) != 0) vars.emplace_back(*e);
    vars.push_back("LP_NUM_THREADS=" + std::to_string(threads));
    vars.push_back(std::string(out_var) + "=" + out.string());
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : vars) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = std::string("--gtest_filter=") + t->test_suite_name() + "." + t->name();
    char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        ADD_FAILURE() << "cannot start " << self;
        return {};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << tag;
    std::ifstream in(out, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(out);
    return bytes;
}

}  // namespace kr::test
