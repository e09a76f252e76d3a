// The inventory screen in a run of the program at 1280 x 720: opened at frame
// 20 with wand editing on, a scripted drag moves the starter wand's first card
// into the first full slot, a second moves the flask along the item slots, and
// a press without motion drops nothing. The open screen darkens the picture
// against a run that only moves the mouse to the same corner.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"
#include "data/image.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

struct InventoryRunResult {
    ProgramRun run;
    kr::Image picture;
};

InventoryRunResult run_90(const fs::path& scratch, const std::string& name, const std::vector<std::string>& extra) {
    std::vector<std::string> env = display_environment(scratch);
    for (const std::string& v : run_sh_environment())
        if (v.rfind("XDG_DATA_HOME=", 0) == 0) env.push_back(v);  // the demo's save profile, nothing of the cast
    env.push_back("KR_WIN=1280x720");
    env.insert(env.end(), extra.begin(), extra.end());
    InventoryRunResult r;
    r.run =
        run_program({kProgram.string(), kArchive, "--frames", "90", "--shot", (scratch / name).string()}, env, scratch);
    const std::string png = slurp(scratch / name);
    kr::decode_png(reinterpret_cast<const uint8_t*>(png.data()), png.size(), r.picture);
    return r;
}

double mean_brightness(const kr::Image& im) {
    double sum = 0;
    for (uint32_t p : im.pixels) {
        const uint32_t c = kr::rgba_to_argb(p);
        sum += ((c >> 16) & 0xff) + ((c >> 8) & 0xff) + (c & 0xff);
    }
    return im.pixels.empty() ? 0 : sum / (3.0 * double(im.pixels.size()));
}

int matches(const std::string& text, const std::regex& re) {
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

TEST(InventoryRun, ScriptedDragsMoveACardAndTheFlask) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_inventory_run");
    const InventoryRunResult drag = run_90(scratch.path(), "inv.png",
                                           {"KR_INVOPEN=20", "KR_EDITWANDS=1", "KR_INVLOG=1",
                                            "KR_INVDRAG=30:40:74:194:448:66;50:60:246:66:336:66;65:66:66:66:66:66"});
    ASSERT_EQ(drag.run.exit_code, 0) << drag.run.err;
    EXPECT_EQ(matches(drag.run.out, std::regex("\nframe 41: item \\d+ dropped on slot kind 3 index 0\n")), 1)
        << drag.run.out;
    EXPECT_EQ(matches(drag.run.out, std::regex("\nframe 61: item \\d+ dropped on slot kind 2 index 2\n")), 1)
        << drag.run.out;
    EXPECT_EQ(count_of(drag.run.out, " dropped on slot "), 2u) << drag.run.out;

    const InventoryRunResult plain = run_90(scratch.path(), "plain.png", {"KR_MOUSE=66:66"});
    ASSERT_EQ(plain.run.exit_code, 0) << plain.run.err;
    ASSERT_EQ(drag.picture.width, 1280);
    ASSERT_EQ(plain.picture.width, 1280);
    const double open = mean_brightness(drag.picture), closed = mean_brightness(plain.picture);
    EXPECT_LT(open, 0.85 * closed) << open << " against " << closed;
}

}  // namespace
