// Files written whole or not at all: the new bytes replace the old file only
// when every write and the close went through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "full_disk.h"
#include "platform/file_replace.h"
#include "scratch_folder.h"

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, so comparing with "old file" also fails if the file has
// vanished.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the 8 bytes are on file before the
// caller goes on.
void write_old(const fs::path& path) { std::ofstream(path, std::ios::binary) << "old file"; }

TEST(FileReplace, PiecesReplaceTheOldFileAndKeepItsPermissions) {
    ScratchFolder dir("kr_file_replace");
    const fs::path file = dir / "out.bin";
    write_old(file);
    // Owner-only access differs from what a new file gets under a common umask such as 022, so a
    // replacement that lost the old mode would show.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const std::vector<uint8_t> middle = {'-', 0, '-'};
    const FileWrite w = replace_file(file, {std::string_view("head"), middle, FileBytes("tail", 4)});
    EXPECT_TRUE(w) << w.reason;
    // The length is given because the zero byte would otherwise end the literal after "head-"; 4 +
    // 3 + 4 pieces make 11 bytes.
    EXPECT_EQ(read_text(file), std::string("head-\0-tail", 11));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(dir / "out.bin.new"));
}

// A write that fails leaves the old file whole and nothing beside it, and
// says why, in the line every writer prints.
TEST(WriteFailures, FailedWriteKeepsTheOldFile) {
    ScratchFolder dir("kr_file_replace");
    const std::string big(64 * 1024, 'n');
    {
        // The 8 old bytes fit under the limit, the 65536 new ones do not.
        const FileSizeLimit limit(1024);
        const fs::path file = dir / "limited.bin";
        write_old(file);
        const FileWrite w = replace_file(file, {big});
        EXPECT_EQ(w.reason, "File too large");
        EXPECT_EQ(read_text(file), "old file");
        EXPECT_FALSE(fs::exists(dir / "limited.bin.new"));
    }
    {
        const fs::path file = dir / "no folder" / "x.bin";
        testing::internal::CaptureStderr();
        EXPECT_FALSE(replace_file_or_report("report", file, {big}));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "report: cannot write " + file.string() + ": No such file or directory\n");
    }
    fs::create_directory(dir / "full");
    // Declared after dir, so it is destroyed before dir removes the folder tree.
    const FullFileSystem disk(dir / "full");
    // The skip leaves the test here, so the cases that need no mount come first.
    if (!disk.mounted()) GTEST_SKIP() << "this process may not mount a file system";
    const fs::path file = dir / "full" / "picture.png";
    // The old file must be written before fill() takes up the space.
    write_old(file);
    disk.fill();
    const FileWrite w = replace_file(file, {big});
    EXPECT_EQ(w.reason, "No space left on device");
    EXPECT_EQ(read_text(file), "old file");
    EXPECT_FALSE(fs::exists(dir / "full" / "picture.png.new"));
}

}  // namespace
}  // namespace kr::test
