#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int exit_code = -1;
    std::string out, err;
    double seconds = 0;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program with exactly the environment given, standard output and error
// captured apart.
ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd) {
    const fs::path out = fs::temp_directory_path() / ("kr_entry_out_" + std::to_string(getpid()));
    const fs::path err = fs::temp_directory_path() / ("kr_entry_err_" + std::to_string(getpid()));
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
        waitpid(pid, &status, 0);
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    r.out = slurp(out);
    r.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

const fs::path kProgram = fs::path(KR_TEST_BIN_DIR) / "kerva_castprobe";

// The variables a run needs to reach the display and the Vulkan driver.
std::vector<std::string> display_environment(const fs::path& home) {
    std::vector<std::string> env = {"HOME=" + home.string()};
    for (const char* name : {"DISPLAY", "XAUTHORITY", "VK_DRIVER_FILES", "VK_ICD_FILENAMES", "XDG_RUNTIME_DIR",
                             "MESA_SHADER_CACHE_DIR"})
        if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    return env;
}

class ProgramEntry : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = fs::temp_directory_path() / ("kr_entry_" + std::to_string(getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }
    fs::path scratch;
};

TEST_F(ProgramEntry, MissingArchiveGivenIsFatal) {
    ProgramRun r = run_program({kProgram.string(), "/tmp/none.wak"}, {"HOME=" + scratch.string()}, scratch);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "data.wak: /tmp/none.wak\n");
    EXPECT_EQ(r.err, "fatal: cannot open /tmp/none.wak\n");
}

TEST_F(ProgramEntry, NothingFoundAnywhere) {
    const fs::path alone = scratch / "alone" / "kerva_castprobe";
    fs::create_directories(alone.parent_path());
    fs::copy_file(kProgram, alone);
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--frames", "5"}, {"/x/DATA.WAK"}}) {
        std::vector<std::string> argv = {alone.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ProgramRun r = run_program(argv, {"HOME="}, scratch);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "Kerva's data.wak was not found.\n"
                  "Start kerva_castprobe.exe with the path of data.wak (Kerva/data/data.wak) as its argument.\n");
        EXPECT_LT(r.seconds, 10.0);
    }
}

TEST_F(ProgramEntry, FindsTheArchiveBesideItself) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // Installed as the game has it: <game>/data/data.wak with the program and
    // its kernels in <game>/tools.
    fs::create_directories(scratch / "game" / "data");
    fs::create_directories(scratch / "game" / "tools");
    fs::copy_file(fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak", scratch / "game" / "data" / "data.wak");
    for (const auto& e : fs::directory_iterator(KR_TEST_BIN_DIR))
        if (e.path().extension() == ".spv" || e.path().filename() == "kerva_castprobe")
            fs::copy_file(e.path(), scratch / "game" / "tools" / e.path().filename());
    ProgramRun r = run_program({(scratch / "game" / "tools" / "kerva_castprobe").string(), "--frames", "0"},
                               display_environment(scratch), scratch);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string first = "data.wak: " + (scratch / "game" / "data" / "data.wak").string() + "\n";
    EXPECT_EQ(r.out.substr(0, first.size()), first);
    EXPECT_NE(r.out.find("loaded 30 materials\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("GPU: llvmpipe"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("reactions: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("material textures: "), std::string::npos) << r.out;
}

}  // namespace
