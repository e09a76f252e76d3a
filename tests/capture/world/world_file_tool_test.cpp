/*
 * Runs the world file tool as a separate process on hand-built files and checks its printed lines
 * and the files it leaves. The same file is run twice under its own seed, first as version 1 and
 * then as the version 2 file the first run saved, so the order of the runs matters. A second copy
 * is then run under a different seed to see it set aside.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Returns standard output only; error output is not captured. A non-zero exit status fails the
// test but the text is still returned, and a pipe that cannot be opened gives an empty string.
std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        EXPECT_EQ(::pclose(p), 0) << command;
    }
    return out;
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A version 1 file of three chunks under seed 7.
std::string three_chunks() {
    std::string b = "KRWORLD1";
    const auto put = [&b](const auto& v) { b.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(int32_t(7));
    put(int32_t(3));
    for (int64_t key : {int64_t(1), int64_t(2), int64_t(-1)}) {
        put(key);
        // Key -1 masks to 65535, so its cells run from 65535 to 65539 and differ from those of
        // keys 1 and 2.
        for (int i = 0; i < 4096; ++i) put(uint32_t(key & 0xffff) + uint32_t(i % 5));
    }
    return b;
}

TEST(WorldFileTool, LoadsSavesAndKeepsAnotherSeedsFileAside) {
    kr::test::ScratchFolder scratch("kr_worldfile_tool");
    const std::string dir = scratch.path().string();
    std::ofstream(scratch.path() / "w.bin", std::ios::binary) << three_chunks();
    std::ofstream(scratch.path() / "w5.bin", std::ios::binary) << three_chunks();
    std::ofstream(scratch.path() / "w.bin.state", std::ios::binary) << "conv\tsand\twater\nglobal\tk\tv\tw\n";
    // Changing into the scratch folder lets the tool take bare file names, so its messages can be
    // compared without the folder's path.
    const std::string tool = "cd '" + dir + "' && '" KR_TEST_BIN_DIR "/kr_worldfile' '" KR_TEST_GAME_DIR "/data/data.wak' ";

    const std::string first = run(tool + "w.bin 7");
    const size_t store = first.find("store: 3 chunks, cells ");
    ASSERT_NE(store, std::string::npos) << first;
    // The cell figures are taken from the output rather than fixed here; the second run must print
    // the same line, which shows that the save kept the cells.
    const std::string store_line = first.substr(store, first.find('\n', store) - store);
    EXPECT_EQ(first, "loaded 3 stored tiles from w.bin\n"
                     "world state: 1 material conversions, 1 globals\n" +
                         store_line + "\nsaving 3 tiles to w.bin: ok\n");
    EXPECT_EQ(read_all(scratch.path() / "w.bin").substr(0, 8), "KRWORLD2");
    EXPECT_NE(run(tool + "w.bin 7").find(store_line + "\n"), std::string::npos);

    // The file was written under seed 7.
    const std::string foreign = run(tool + "w5.bin 5");
    EXPECT_EQ(foreign.rfind("world file w5.bin not loaded: ", 0), 0u) << foreign;
    EXPECT_NE(foreign.find("world file w5.bin kept as w5.bin.refused\nsaving 0 tiles to w5.bin: ok\n"),
              std::string::npos)
        << foreign;
    EXPECT_EQ(read_all(scratch.path() / "w5.bin.refused"), three_chunks());
}

}  // namespace
