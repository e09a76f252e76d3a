/*
 * Runs the whole program with the clip editor driven by environment variables, then judges it by
 * its printed lines and by the GIF files left in a scratch folder. The first test checks two
 * exports, down to their metadata and signature, and that the state hashes hold still from the
 * editor's opening to its closing. The second checks that a run without a close frame still ends.
 * Both are skipped without a display.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../../capture/gif/gif_test_files.h"
#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
// A throwaway key of this test's own.
const std::string kKey = "test-key_0123456789abcdefghijklmnopqrstuvwxyzABC";

// The hashes of a state line, after its frame number.
std::string hashes_of(const std::string& line) { return line.substr(line.find(" view ")); }

// The text of a GIF's KRPUMETA extension, where it starts.
std::string meta_text(const std::vector<uint8_t>& gif, size_t& at) {
    const std::string bytes(gif.begin(), gif.end());
    const size_t id = bytes.find("KRPUMETA");
    if (id == std::string::npos) return {};
    // Three bytes come before the name in a GIF application extension: the introducer, the label
    // and the block size, so the block starts at id - 3.
    at = id - 3;
    std::string text;
    // The identifier fills 11 bytes; after it come sub-blocks, each a length byte and that many
    // bytes of data, until a length of zero. A length of 255 moves p on by 256, to the next length
    // byte.
    for (size_t p = id + 11; p < gif.size() && gif[p] != 0; p += gif[p] + 1u) text.append(bytes, p + 1, gif[p]);
    return text;
}

TEST(ClipEditorRun, TheAutomatedEditorExportsTwiceWhileTheWorldStandsStill) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_EQ(run_sh_default("KR_CLICKAT"), "30");  // the starter wand casts after the editor opened at 28
    ASSERT_EQ(kKey.size(), 48u);
    const kr::test::ScratchFolder scratch("kr_clip_editor_run");
    std::vector<std::string> env = display_environment(scratch.path());
    for (const std::string& v : run_sh_environment()) env.push_back(v);
    env.insert(env.end(), {"KR_CLIP_ON=1", "KR_GIFEDIT=28:0:27:2:1:1", "KR_GIFCOMPARE=1", "KR_GIFEDIT_CLOSE=60",
                           "KR_GIFKEY=" + kKey});
    const ProgramRun run = run_program({kProgram.string(), kArchive, "--frames", "100"}, env, scratch.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;

    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("clip editor: ([0-9]+) frames recorded, [0-9]+\\.[0-9] MB compressed\n")))
        << run.out;
    EXPECT_EQ(count_of(run.out, "clip editor: "), 1u);
    const int recorded = std::atoi(m[1].str().c_str());
    // The editor opens at frame 28, so at most the 28 frames 0 to 27 come before it; the lower
    // bound leaves room for fewer recorded pictures.
    EXPECT_GE(recorded, 18);
    EXPECT_LE(recorded, 28);

    // The optional _2 is a group of its own, so the frame count is group 3 and the byte count
    // group 4.
    const std::regex written("gif written: (clips/gif_[0-9]{8}_[0-9]{6}(_2)?\\.gif) \\(([0-9]+) frames, 480x270, ([0-9]+) bytes\\)\n");
    // The matches hold iterators into run.out, so run has to outlive them.
    std::vector<std::smatch> gifs;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), written); it != std::sregex_iterator(); ++it)
        gifs.push_back(*it);
    ASSERT_EQ(gifs.size(), 2u) << run.out;
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const fs::path path = scratch.path() / gifs[k][1].str();
        const std::vector<uint8_t> gif = gif_test::read_file(path);
        EXPECT_EQ(std::to_string(gif.size()), gifs[k][4].str());
        // Bit 0x80 of byte 10, in the GIF's screen descriptor, says that a global colour table
        // follows.
        EXPECT_EQ(bool(gif[10] & 0x80), k == 1);  // the second has the global table
        size_t at = 0;
        const std::string meta = meta_text(gif, at);
        // Without that table the extension comes right after the 6-byte header and the 7-byte
        // descriptor, at 13. A table of 256 three-byte colours moves it to 13 + 768 = 781.
        EXPECT_EQ(at, k == 0 ? 13u : 781u);
        for (const std::string& field :
             {"\"frames\":" + gifs[k][3].str(), std::string("\"width\":480"), std::string("\"height\":270"),
              std::string("\"mode\":\"castprobe\""), std::string("\"seed\":1729514036"),
              std::string("\"active_wand\":0"), std::string("\"slot\":0"), std::string("\"KR_SPARK\""),
              std::string("\"KR_EMBER\"")})
            EXPECT_NE(meta.find(field), std::string::npos) << field << " in " << meta;
        // Starting at -1 makes the check below fail if the status is never set.
        int status = -1;
        const std::string check =
            gif_test::run("sh '" KR_TEST_SOURCE_DIR "/tests/capture/gif/verify_signature.sh' '" + path.string() +
                              "' '" + kKey + "' 2>&1",
                          &status);
        EXPECT_EQ(status, 0) << check;
    }

    // The world stands still while the editor is open, and goes on after.
    const std::regex state("(editor open|editor closed|resumed): frame ([0-9]+)[^\n]*");
    // A set keeps one copy of equal hashes, so a size of 1 means that no line printed with the
    // editor open differed from another.
    std::set<std::string> open_hashes;
    std::vector<std::string> closed;
    std::vector<int> resumed;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), state); it != std::sregex_iterator(); ++it) {
        const std::string label = (*it)[1], line = (*it)[0];
        const int frame = std::atoi((*it)[2].str().c_str());
        if (label == "editor open") {
            EXPECT_EQ(frame, 28);
            open_hashes.insert(hashes_of(line));
        } else if (label == "editor closed") {
            EXPECT_EQ(frame, 28);
            // Lines are read in printed order, so this fails if the world went on before the
            // editor closed.
            EXPECT_TRUE(resumed.empty());
            closed.push_back(hashes_of(line));
        } else {
            resumed.push_back(frame);
        }
    }
    // These two stop the test on a wrong count, as the comparison below reads the first element of
    // both.
    ASSERT_EQ(open_hashes.size(), 1u) << run.out;
    ASSERT_EQ(closed.size(), 1u) << run.out;
    EXPECT_EQ(closed[0], *open_hashes.begin());
    ASSERT_FALSE(resumed.empty());
    for (int f : resumed) EXPECT_GT(f, 28);
    EXPECT_NE(run.out.find("ran 101 frames"), std::string::npos) << run.out;
}

// Without KR_GIFEDIT_CLOSE an automated run, whose frames are ticks, would
// wait for ever with the editor open: it closes once the export is done.
TEST(ClipEditorRun, AnAutomatedExportWithoutItsCloseStillEnds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_clip_editor_run");
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), {"KR_CLIP_ON=1", "KR_GIFEDIT=10:0:5:0:3:1", "KR_GIFKEY=" + kKey});
    RunControl control;
    control.hang_seconds = 300;
    const ProgramRun run = run_program({kProgram.string(), kArchive, "--frames", "20"}, env, scratch.path(), control);
    // Looked at before the exit code, so a run that waits for ever is reported as hung and not as
    // an ordinary failure.
    ASSERT_FALSE(run.hung) << run.out;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_of(run.out, "gif written: clips/gif_"), 1u) << run.out;
    EXPECT_NE(run.out.find("ran 21 frames"), std::string::npos) << run.out;
}

}  // namespace
