#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../program_run.h"
#include "full_disk.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

// The run's own picture that cannot be written fails the run, says why, and
// leaves the old picture of that name as it was: on a full file system, and
// where files may not grow past a size.
TEST(WriteFailures, RunPictureOntoAFullDisk) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    for (const bool mounted : {true, false}) {
        const kr::test::ScratchFolder scratch("kr_write_failures");
        const fs::path pictures = scratch / "pictures";
        fs::create_directory(pictures);
        std::unique_ptr<kr::test::FullFileSystem> disk;
        if (mounted) {
            disk = std::make_unique<kr::test::FullFileSystem>(pictures);
            if (!disk->mounted()) continue;  // this process may not mount one
        }
        const fs::path picture = pictures / "castprobe.png";
        std::ofstream(picture, std::ios::binary) << "an old picture";
        std::unique_ptr<kr::test::FileSizeLimit> limit;
        if (mounted)
            disk->fill();
        else
            limit = std::make_unique<kr::test::FileSizeLimit>(256 * 1024);
        const ProgramRun r = run_program({kProgram.string(), kArchive, "--frames", "2", "--shot", picture.string()},
                                         display_environment(scratch.path()), scratch.path(), {{}, "", 600});
        limit.reset();
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("picture: cannot write " + picture.string() + ": "), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("wrote "), std::string::npos) << r.out;
        EXPECT_EQ(slurp(picture), "an old picture");
        EXPECT_FALSE(fs::exists(pictures / "castprobe.png.new"));
    }
}

}  // namespace
