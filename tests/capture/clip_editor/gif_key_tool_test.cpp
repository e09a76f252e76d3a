/*
 * Runs the built key tool as a separate process on a path in a fresh scratch folder, reads the key
 * back through the library, then checks the file mode, what a second run prints and that it leaves
 * the key as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "../../scratch_folder.h"
#include "../gif/gif_test_files.h"
#include "capture/signing_key.h"

namespace {

TEST(GifKeyTool, MakesAnOwnerOnlyKeyOnceAndNeverPrintsIt) {
    const kr::test::ScratchFolder scratch("kr_gifkey");
    const std::filesystem::path file = scratch.path() / "save" / "gif_signing_key.txt";
    // The error stream is merged into the captured text, so the search for the key below covers
    // both streams.
    const std::string tool = "'" KR_TEST_BIN_DIR "/kr_gifkey' '" + file.string() + "' 2>&1";
    int status = -1;
    const std::string out = gif_test::run(tool, &status);
    ASSERT_EQ(status, 0) << out;
    std::string problem;
    const std::optional<std::string> key = kr::read_signing_key(nullptr, file, problem);
    ASSERT_TRUE(key) << problem;
    EXPECT_EQ(out.find(*key), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A key in place is kept.
    EXPECT_EQ(gif_test::run(tool, &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kr::read_signing_key(nullptr, file, problem), key);
    // Two keys drawn one after the other differ.
    EXPECT_NE(kr::random_signing_key(), kr::random_signing_key());
}

}  // namespace
