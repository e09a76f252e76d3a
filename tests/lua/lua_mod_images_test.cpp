/*
 * Calls the mod image and biome map functions from Lua and checks both what the scripts get back
 * and what is stored on the C++ side. An image is made under a name, then addressed by the numeric
 * id that the call returns, and reads or writes outside it have no effect. Colours are checked in
 * two layouts, since a value set from Lua is stored with red and blue exchanged. Sizes and paths
 * that break the rules must leave nothing behind, and for the biome map the image loader is
 * replaced by one that records what it is asked for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/api_biome_map.h"
#include "lua/mod_images.h"
#include "lua_test_game.h"

namespace kr::test {
namespace {

// The image list is the process's: ids are checked relative to the first one made here.
TEST(LuaModImages, MadeOnceByNameAndAddressedById) {
    TestHost t;
    // The mod named here is the one that ModImageWhoSetContent reports for images made from now
    // on.
    t.host.current_mod = "kr_painter";
    // The braces collect all three results: id, width and height. Making a.png a second time with
    // 9 x 9 returns the existing image, still 4 x 2.
    run_ok(t.host,
           "KR_A = {ModImageMakeEditable('data/krimg/a.png', 4, 2)}"
           " KR_A2 = {ModImageMakeEditable('data/krimg/a.png', 9, 9)}"
           " KR_B = {ModImageMakeEditable('data/krimg/b.png', 1, 1)}"
           " KR_ID = {ModImageIdFromFilename('data/krimg/b.png')}");
    run_ok(t.host,
           "KR_TEXT = table.concat(KR_A, ',') .. ';' .. table.concat(KR_A2, ',') .. ';' .. (KR_B[1] - KR_A[1]) .. ','"
           " .. KR_B[2] .. ',' .. KR_B[3] .. ';' .. table.concat(KR_ID, ',')");
    // Fetches the first image's id as a number. The table and its element are both on the stack at
    // this point, hence the pop of two.
    lua_getfield(t.host.L, LUA_GLOBALSINDEX, "KR_A");
    lua_rawgeti(t.host.L, -1, 1);
    const int id = int(lua_tonumber(t.host.L, -1));
    lua_pop(t.host.L, 2);
    const std::string ids = std::to_string(id);
    const std::string next = std::to_string(id + 1);
    EXPECT_EQ(global_string(t.host, "KR_TEXT"), ids + ",4,2;" + ids + ",4,2;1,1,1;" + next + ",1,1");

    t.host.current_mod = "kr_other";
    // Reads outside the picture or with an unknown id give 0, as does a blank pixel, so the whole
    // sum is 0. Writing -1 wraps to 0xFFFFFFFF, while NaN and 2^70 fit no pixel and are stored as
    // 0. The write at x = 4 is made last on purpose: unchecked, in a picture 4 wide, it would land
    // on pixel (0, 1).
    run_ok(
        t.host,
        "local id = ModImageIdFromFilename('data/krimg/a.png')"
        " KR_BLANK = ModImageGetPixel(id, 3, 1) + ModImageGetPixel(id, 4, 0) + ModImageGetPixel(id, 0, 2)"
        " + ModImageGetPixel(id, -1, 0) + ModImageGetPixel(-1, 0, 0) + ModImageGetPixel(1000000, 0, 0)"
        " ModImageSetPixel(id, 1, 0, 0xFF0000FF) KR_P = ModImageGetPixel(id, 1, 0)"
        " ModImageSetPixel(id, 2, 0, -1) KR_M = ModImageGetPixel(id, 2, 0)"
        " ModImageSetPixel(id, 3, 0, 0/0) KR_NAN = ModImageGetPixel(id, 3, 0)"
        " ModImageSetPixel(id, 0, 1, 2^70) KR_BIG = ModImageGetPixel(id, 0, 1)"
        " ModImageSetPixel(id, 4, 0, 7) ModImageSetPixel(id, 0, -1, 7)"
        " KR_WHO = ModImageWhoSetContent('data/krimg/a.png') .. ';' .. ModImageWhoSetContent('data/krimg/none.png')");
    EXPECT_EQ(global_number(t.host, "KR_BLANK"), 0);
    EXPECT_EQ(global_number(t.host, "KR_P"), 4278190335.0);
    EXPECT_EQ(global_number(t.host, "KR_M"), 4294967295.0);
    EXPECT_EQ(global_number(t.host, "KR_NAN"), 0);
    EXPECT_EQ(global_number(t.host, "KR_BIG"), 0);
    // The setter stays the creator's.
    EXPECT_EQ(global_string(t.host, "KR_WHO"), "kr_painter;");
    // Pixels lie row by row, so (1, 0) is index 1. Lua's 0xFF0000FF is kept as 0xFFFF0000, with
    // the red and blue bytes swapped and alpha in place.
    EditableImage image;
    ASSERT_TRUE(editable_image_at(id, image));
    // Stored as 0xAARRGGBB; the writes outside the picture changed nothing.
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0, 0xFFFF0000u, 0xFFFFFFFFu, 0, 0, 0, 0, 0}));
}

TEST(LuaModImages, EdgeCases) {
    TestHost t;
    // A negative size is accepted and returned unchanged, but there are no pixels to write or
    // read. A file in the archive exists without having an id, because only images made editable
    // get one. The last path would lead to an existing file and is still answered with false
    // because of its "..".
    run_ok(t.host,
           "local id, w, h = ModImageMakeEditable('data/krimg/negative.png', -3, 5)"
           " KR_NEG = w .. 'x' .. h ModImageSetPixel(id, 0, 0, 5) KR_NEG_PIXEL = ModImageGetPixel(id, 0, 0)"
           " KR_ARCHIVE = tostring(ModImageDoesExist('data/materials.xml')) .. ','"
           " .. tostring(ModImageIdFromFilename('data/materials.xml')) .. ','"
           " .. tostring(ModImageDoesExist('data/krimg/negative.png')) .. ','"
           " .. tostring(ModImageDoesExist('data/krimg/none.png')) .. ','"
           " .. tostring(ModImageDoesExist('/etc/passwd')) .. ',' .. "
           "tostring(ModImageDoesExist('data/../data/materials.xml'))");
    EXPECT_EQ(global_string(t.host, "KR_NEG"), "-3x5");
    EXPECT_EQ(global_number(t.host, "KR_NEG_PIXEL"), 0);
    EXPECT_EQ(global_string(t.host, "KR_ARCHIVE"), "true,nil,true,false,false,false");
}

// Pictures past 2^28 pixels and names outside data/ and mods/ are refused with an error.
TEST(LuaModImages, RefusedImages) {
    TestHost t;
    struct Case {
        std::string call;
        std::string error;
    };
    // 16384 x 16384 is exactly 2^28, so 16385 x 16385 is the first square past the limit. -65536 x
    // -65536 multiplies to 2^32, which would be 0 in 32 bits and slip under a check done in that
    // width.
    const Case cases[] = {
        {"ModImageMakeEditable('data/krimg/huge.png', 16385, 16385)",
         "ModImageMakeEditable: no memory for 16385 x 16385 pixels"},
        {"ModImageMakeEditable('data/krimg/huge.png', -65536, -65536)",
         "ModImageMakeEditable: no memory for -65536 x -65536 pixels"},
        {"BiomeMapSetSize(16385, 16385)", "BiomeMapSetSize: no memory for 16385 x 16385 pixels"},
        {"ModImageMakeEditable('a.png', 1, 1)", "ModImageMakeEditable: path refused: a.png"},
        {"ModImageMakeEditable('mods/../../a.png', 1, 1)", "ModImageMakeEditable: path refused: mods/../../a.png"},
    };
    for (const Case& c : cases) {
        const std::string error = run_error(t.host, c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
    // A refused call must not leave its name in the list, otherwise these lookups would find an
    // id.
    run_ok(t.host, "KR_HUGE = ModImageIdFromFilename('data/krimg/huge.png') KR_A = ModImageIdFromFilename('a.png')");
    EXPECT_TRUE(global_is_nil(t.host, "KR_HUGE"));
    EXPECT_TRUE(global_is_nil(t.host, "KR_A"));
}

// A crop rectangle as large as the arguments allow is clipped to the file and
// the map before the copy, and image files follow the path rule.
TEST(LuaModImages, BiomeMapCopiesClipBeforeTheyLoop) {
    std::vector<std::string> asked;
    // Stands in for the real image reader: any path gives a 2 x 2 picture, and the path is noted
    // so the test can see which requests got this far.
    set_image_pixel_loader([&asked](const std::string& path, int& w, int& h, std::vector<uint32_t>& pixels) {
        asked.push_back(path);
        w = 2;
        h = 2;
        pixels = {1, 2, 3, 4};
        return true;
    });
    // Takes the loader out again on any way out of the test. It is declared after "asked", so it
    // runs while the vector that the loader refers to still exists.
    struct Reset {
        ~Reset() { set_image_pixel_loader(nullptr); }
    } reset;
    TestHost t;
    // The first crop starts at -2147483647 and is 2147483647 wide, so it ends at 0, just before
    // the file's first pixel. The second is cut to the file's 2 columns and lands far left of the
    // map. Neither copies a pixel, and the two plain loads are refused for their paths.
    run_ok(t.host,
           "BiomeMapSetSize(3, 3)"
           " BiomeMapLoadImageCropped(1, 1, 'data/k.png', -2147483647, -2147483647, 2147483647, 2147483647)"
           " BiomeMapLoadImageCropped(-2147483647, 0, 'data/k.png', 0, 0, 2147483647, 2147483647)"
           " BiomeMapLoadImage(0, 0, '/etc/k.png') BiomeMapLoadImage(0, 0, 'data/../k.png')");
    EXPECT_EQ(t.host.biome_map_image.pixels, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Placed at (1, 1) on the 3 x 3 map, the four pixels go to indexes 4, 5, 7 and 8. Here the
    // huge size is cut down to what the file and the map hold.
    run_ok(t.host, "BiomeMapLoadImageCropped(1, 1, 'data/k.png', 0, 0, 2147483647, 2147483647)");
    EXPECT_EQ(t.host.biome_map_image.pixels, (std::vector<uint32_t>{0, 0, 0, 0, 1, 2, 0, 3, 4}));
    // Three requests, one for each crop. The refused paths never reach the loader.
    EXPECT_EQ(asked, (std::vector<std::string>{"data/k.png", "data/k.png", "data/k.png"}));
}

}  // namespace
}  // namespace kr::test
