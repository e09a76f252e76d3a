// kr_warmkernels, as setup.sh runs it: on an empty shader cache it builds
// every kernel's pipelines into the cache and leaves its stamp; while the
// stamp holds it builds nothing; a cache folder of its own (another driver
// cache as far as the stamp knows) is filled again.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../core/program_run.h"

namespace {

size_t files_under(const fs::path& folder) {
    size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) n += entry.is_regular_file();
    return n;
}

TEST(KernelCacheWarmUp, FillsAnEmptyCacheOnceWhileItsStampHolds) {
    const kr::test::ScratchFolder scratch("kr_warmkernels");
    const fs::path first = scratch / "cache", second = scratch / "cache2", stamp = scratch / "kernel_cache.stamp";
    fs::create_directories(first);
    fs::create_directories(second);
    const auto run = [&](const fs::path& cache) {
        std::vector<std::string> env;
        for (const std::string& v : display_environment(scratch.path()))
            if (v.rfind("MESA_SHADER_CACHE_DIR=", 0) != 0) env.push_back(v);
        env.push_back("MESA_SHADER_CACHE_DIR=" + cache.string());
        const fs::path tool = fs::path(KR_TEST_BIN_DIR) / "kr_warmkernels";
        return run_program({tool.string(), KR_TEST_BIN_DIR, "--stamp", stamp.string()}, env, scratch.path());
    };
    const std::regex built("kernel cache: [0-9]+ pipelines of [0-9]+ kernels built in [0-9.]+ s\n");

    const ProgramRun filled = run(first);
    ASSERT_EQ(filled.exit_code, 0) << filled.err;
    EXPECT_TRUE(std::regex_search(filled.out, built)) << filled.out;
    EXPECT_GT(files_under(first), 0u);
    EXPECT_TRUE(fs::exists(stamp));

    const ProgramRun again = run(first);
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_FALSE(std::regex_search(again.out, built)) << again.out;

    const ProgramRun elsewhere = run(second);
    ASSERT_EQ(elsewhere.exit_code, 0) << elsewhere.err;
    EXPECT_TRUE(std::regex_search(elsewhere.out, built)) << elsewhere.out;
    EXPECT_GT(files_under(second), 0u);
}

}  // namespace
