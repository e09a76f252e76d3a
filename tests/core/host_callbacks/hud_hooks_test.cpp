// The scripts' picture size: the UI picture cache's picture in texels, false
// for a missing or empty path.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/glue/hud_hooks.h"
#include "data/wak.h"
#include "entities/entity_host_hooks.h"
#include "ui/ui_image.h"

namespace kr {
namespace {

TEST(HostCallbacksHud, ImageDimensionsComeFromTheUiPictureCache) {
    const Wak demo(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    UiImageCache images;
    images.wak = &demo;
    EntityHostHooks hooks;
    attach_hud_hooks(images, hooks);
    double w = -1, h = -1;
    ASSERT_TRUE(hooks.image_dimensions("data/ui_gfx/inventory/full_inventory_box.png", w, h));
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(images.images.size(), 1u);
    w = h = -1;
    EXPECT_FALSE(hooks.image_dimensions("data/ui_gfx/no_such.png", w, h));
    EXPECT_FALSE(hooks.image_dimensions("", w, h));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
}

}  // namespace
}  // namespace kr
