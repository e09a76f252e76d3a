// The UI picture cache: a picture by path once for the run, the same record
// on every later request, and no picture for the empty path or a file that is
// missing or does not decode, each looked for once.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/fixtures/scratch_archive.h"
#include "ui/ui_image.h"

namespace kr::test {
namespace {

TEST(UiImage, PicturesAreReadOncePerPath) {
    const Wak demo(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    std::vector<uint8_t> png;
    ASSERT_TRUE(demo.read("data/ui_gfx/hud/health.png", png));
    ScratchArchive archive({{"a.png", png}, {"broken.png", bytes_of("not a picture")}});
    UiImageCache cache;
    cache.wak = &archive.wak();

    const Image* a = ui_image(cache, "a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_GE(a->width, 1);
    EXPECT_EQ(ui_image(cache, "a.png"), a);
    EXPECT_EQ(ui_image(cache, ""), nullptr);
    EXPECT_EQ(ui_image(cache, "broken.png"), nullptr);
    EXPECT_EQ(ui_image(cache, "missing.png"), nullptr);

    // A file that turns up later is not looked for again; the first picture stays put.
    const_cast<Wak&>(archive.wak()).set_override("missing.png", png);
    EXPECT_EQ(ui_image(cache, "missing.png"), nullptr);
    for (int i = 0; i < 100; ++i) ui_image(cache, "p" + std::to_string(i));
    EXPECT_EQ(ui_image(cache, "a.png"), a);
    EXPECT_EQ(cache.images.size(), 104u);
}

}  // namespace
}  // namespace kr::test
