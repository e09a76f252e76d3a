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
// The hash of no bytes: what the state line showed before any cell or record was read back.
const std::string kEmptyHash = "14650fb0739d0383";
// The demo player's sprite is drawn in this colour, which no material has.
constexpr uint32_t kMarker = 0xFF30D0;

struct EntityRun {
    ProgramRun run;
    std::string cells, entities;
    kr::Image picture;
};

EntityRun run_thirty_frames(const char* name, const std::vector<std::string>& extra_env) {
    const kr::test::ScratchFolder scratch_folder(name);
    const fs::path& scratch = scratch_folder.path();
    std::vector<std::string> env = display_environment(scratch);
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    EntityRun r;
    r.run = run_program({kProgram.string(), kArchive, "--frames", "30", "--shot", "ents.png"}, env, scratch);
    std::smatch m;
    if (std::regex_search(r.run.out, m,
                          std::regex("end of run: frame 30 .* cells ([0-9a-f]{16}) entities "
                                     "([0-9a-f]{16}) projectiles"))) {
        r.cells = m[1];
        r.entities = m[2];
    }
    const std::string png = slurp(scratch / "ents.png");
    kr::decode_png(reinterpret_cast<const uint8_t*>(png.data()), png.size(), r.picture);
    return r;
}

// The player, the start entities of the window and their sprites reach the
// GPU; the state line then hashes the cells and records read back, the same
// in every run; unlit, the player shows in its marker colour.
TEST(EngineRunEntities, StartEntitiesAreDrawnAndTheStateRepeats) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const EntityRun first = run_thirty_frames("kr_ents_a", {});
    ASSERT_EQ(first.run.exit_code, 0) << first.run.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(first.run.out, m,
                                  std::regex("entities: (\\d+) spawned, (\\d+) drawn with a sprite, (\\d+) "
                                             "placeholders, 0 without definition, (\\d+) sprite instances\n")))
        << first.run.out;
    EXPECT_GE(std::stoi(m[2]), 3) << m[0];
    EXPECT_GE(std::stoi(m[4]), std::stoi(m[2])) << m[0];
    ASSERT_FALSE(first.cells.empty()) << first.run.out;
    EXPECT_NE(first.cells, first.entities);
    EXPECT_NE(first.cells, kEmptyHash);
    EXPECT_NE(first.entities, kEmptyHash);

    const EntityRun second = run_thirty_frames("kr_ents_b", {"KR_NOLIGHT=1", "KR_NOGLOW=1", "KR_COLUMN=256,700,800"});
    ASSERT_EQ(second.run.exit_code, 0) << second.run.err;
    EXPECT_EQ(second.cells, first.cells);
    EXPECT_EQ(second.entities, first.entities);
    EXPECT_NE(second.run.out.find("column x=256 "), std::string::npos) << second.run.out;
    size_t marker = 0;
    for (uint32_t px : second.picture.pixels) {
        // decode_png gives the bytes R, G, B, A.
        const uint32_t rgb = (px & 0xFF) << 16 | (px & 0xFF00) | ((px >> 16) & 0xFF);
        if (rgb == kMarker) ++marker;
    }
    EXPECT_GT(marker, 0u) << "the player's marker colour is not in the picture";
}

}  // namespace
