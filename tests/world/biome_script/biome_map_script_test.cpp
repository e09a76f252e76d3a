/*
 * Builds biome maps from Lua scripts and compares them with a picture-made map or with pixel lists
 * worked out by hand. The painting and failure tests go through the BiomeMap constructor, with
 * run_biome_map_script installed as the image loader; the others call biome_map_from_script and
 * look at the raw image and error text. Both image loaders are process-wide settings, so a local
 * object whose destructor clears the loader guards each use.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "data/wak.h"
#include "lua/api_biome_map.h"
#include "world/biome_map.h"
#include "world/biome_map_script.h"
#include "world/world_fixture.h"

namespace kr {
namespace {

using test::ScratchArchive;

constexpr uint32_t kStone = 0x404040, kSand = 0xd57917;
// The painting script compares GetWorldSeed() with this same number written out, so the two must
// change together or the script stops with "wrong seed".
constexpr int32_t kSeed = 1729514036;
// Each test and case has a script path of its own: scripts are cached per
// path for the whole process.
const std::string kScriptPath = "data/biome_impl/map.lua";
const std::string kCheckScriptPath = "data/biome_impl/checks.lua";

// On the 6 x 4 map this gives sand at x 3 to 5, y 0 to 2, which is 9 pixels, and stone on the
// other 15.
uint32_t fixture_colour(int x, int y) { return x < 3 || y == 3 ? kStone : kSand; }

std::vector<test::FixtureBiome> fixture_biomes() {
    return {{"data/biome/stone.xml", kStone, "<Biome/>"}, {"data/biome/sand.xml", kSand, "<Biome/>"}};
}

// The same 6 x 4 map as fixture_colour, painted by a script; an earlier size
// and the pixels outside the map must leave no trace.
const std::string kPaintingScript = R"(
if GetWorldSeed() ~= 1729514036 then error("wrong seed") end
BiomeMapSetSize(2, 2)
BiomeMapSetPixel(1, 1, 0xFFFFFFFF)
BiomeMapSetSize(6, 4)
for y = 0, 3 do
  for x = 0, 5 do
    if x < 3 or y == 3 then BiomeMapSetPixel(x, y, 0xFF404040) else BiomeMapSetPixel(x, y, 0xFFD57917) end
  end
end
BiomeMapSetPixel(6, 0, 0xFF123456)
BiomeMapSetPixel(-1, 2, 0xFF123456)
BiomeMapSetPixel(0, 4, 0xFF123456)
)";

// The loader keeps a reference to the archive, so it must not stay installed after this call.
BiomeMap map_with_loader(const ScratchArchive& a) {
    set_biome_map_image_loader([&a](const std::string& path, Image& out) {
        return run_biome_map_script(a.wak(), kSeed, path, out);
    });
    // The returned map is built before this object is destroyed, so the loader is there while the
    // constructor needs it. The destructor also runs when the constructor throws, which the
    // failure test relies on.
    struct Reset {
        ~Reset() { set_biome_map_image_loader(nullptr); }
    } reset;
    return BiomeMap(a.wak(), "data/biome/_biomes_all.xml");
}

TEST(BiomeMapScript, PaintedMapEqualsThePicture) {
    ScratchArchive picture(test::world_files(fixture_biomes(), test::map_png(6, 4, fixture_colour)));
    // The picture stays empty here; the attribute names the script as the source of the map
    // instead.
    std::vector<WakFile> files = test::world_files(fixture_biomes(), {}, "biome_image_map=\"" + kScriptPath + "\"");
    files.push_back({kScriptPath, test::bytes_of(kPaintingScript)});
    ScratchArchive script(files);

    const BiomeMap from_picture(picture.wak(), "data/biome/_biomes_all.xml");
    const BiomeMap from_script = map_with_loader(script);
    EXPECT_EQ(from_script.image.width, 6);
    EXPECT_EQ(from_script.image.height, 4);
    EXPECT_EQ(from_script.image.pixels, from_picture.image.pixels);
    ASSERT_EQ(from_script.rects.size(), from_picture.rects.size());
    // With equal sizes checked first, finding each colour of the picture's map through at() proves
    // that both maps hold the same colours.
    for (const auto& [colour, rects] : from_picture.rects) {
        ASSERT_EQ(from_script.rects.at(colour).size(), rects.size());
        for (size_t i = 0; i < rects.size(); ++i) {
            const BiomeRect &s = from_script.rects.at(colour)[i], &p = rects[i];
            // Rectangles are compared index by index, so their order has to match as well as their
            // corners.
            EXPECT_EQ(std::tie(s.x0, s.y0, s.x1, s.y1), std::tie(p.x0, p.y0, p.x1, p.y1));
        }
    }
    // Column 4 is sand except in row 3, which is stone across the whole width.
    EXPECT_EQ(from_script.biome_at(4, 1)->name, "sand");
    EXPECT_EQ(from_script.biome_at(4, 3)->name, "stone");
}

// The signed form swaps the red and blue bytes: 0xFFD57917 becomes 0xFF1779D5, which as a signed
// 32-bit number is -15238699. The stored pixel keeps the order it was written in, as the final
// comparison shows.
TEST(BiomeMapScript, ColoursInTheSignedForm) {
    // The script checks itself; a failed check is its error text.
    const std::string checks = R"(
BiomeMapSetSize(-5, 3)
if BiomeMapGetPixel(0, 0) ~= 0 then error("pixel of an empty map") end
BiomeMapSetSize(3, 2)
BiomeMapSetPixel(0, 0, 0xFFD57917)
local v = BiomeMapGetPixel(0, 0)
if v ~= -15238699 or v ~= BiomeMapConvertPixelFromUintToInt(0xFFD57917) then error("signed form " .. v) end
if BiomeMapConvertPixelFromUintToInt(0) ~= 0 then error("zero") end
if BiomeMapConvertPixelFromUintToInt(-1) ~= -1 then error("minus one") end
if BiomeMapGetPixel(3, 0) ~= 0 or BiomeMapGetPixel(0, -1) ~= 0 then error("outside") end
BiomeMapSetPixel(2, 1, -1)
)";
    ScratchArchive a({{kCheckScriptPath, test::bytes_of(checks)}});
    LuaHost::BiomeMapImage image;
    std::string error;
    ASSERT_TRUE(biome_map_from_script(a.wak(), kSeed, kCheckScriptPath, image, error)) << error;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    // Pixels lie row by row, so (2, 1) on a map 3 wide is index 1 * 3 + 2 = 5, and the -1 written
    // there is stored as 0xFFFFFFFF.
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFFD57917u, 0, 0, 0, 0, 0xFFFFFFFFu}));
}

// The first copy starts at x -2, so strip pixels 3 and 4 land at x 0 and 1. The second starts at
// (1, 1) and loses pixels 3 and 4 on the right. The third reads from source (3, -1), where the
// single valid pixel, number 4, lies one row down and lands at (0, 2). The missing image changes
// nothing and does not fail the script.
TEST(BiomeMapScript, ImagesAreCopiedClippedAtEveryEdge) {
    set_image_pixel_loader([](const std::string& path, int& w, int& h, std::vector<uint32_t>& pixels) {
        if (path != "data/strip.png") return false;
        w = 4;
        h = 1;
        pixels = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
        return true;
    });
    struct Reset {
        ~Reset() { set_image_pixel_loader(nullptr); }
    } reset;
    const std::string script = R"(
BiomeMapSetSize(3, 3)
BiomeMapLoadImageCropped(-2, 0, "data/strip.png", 0, 0, 4, 1)
BiomeMapLoadImage(1, 1, "data/strip.png")
BiomeMapLoadImageCropped(0, 1, "data/strip.png", 3, -1, 2, 2)
BiomeMapLoadImage(0, 0, "data/missing.png")
)";
    const std::string path = "data/biome_impl/images.lua";
    ScratchArchive a({{path, test::bytes_of(script)}});
    LuaHost::BiomeMapImage image;
    std::string error;
    ASSERT_TRUE(biome_map_from_script(a.wak(), kSeed, path, image, error)) << error;
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFF000003u, 0xFF000004u, 0,  //
                                                   0, 0xFF000001u, 0xFF000002u,  //
                                                   0xFF000004u, 0, 0}));
}

TEST(BiomeMapScript, FailuresAreReportedAndTheMapIsRefused) {
    struct Case {
        const char* what;
        std::string script;      // empty: no script in the archive
        std::string first_line;  // of the error text
    };
    const std::string p = "data/biome_impl/failing_";
    // The position of a case gives its script number, and the first three expected texts contain
    // that number, so reordering the cases means renumbering the texts. The last two scripts run
    // without a Lua error but leave no usable size, hence an empty error text.
    const Case cases[] = {
        {"missing script", "", "script not found in archive: " + p + "0.lua\n"},
        {"compile error", "BiomeMapSetSize(3, 3", p + "1.lua:1: ')' expected near '<eof>'\n"},
        {"run-time error", "BiomeMapSetSize(3, 3)\nerror('no map today')", p + "2.lua:2: no map today\n"},
        {"no size", "BiomeMapSetPixel(0, 0, 1)", "\n"},
        {"zero width", "BiomeMapSetSize(-5, 3)", "\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string path = p + std::to_string(i) + ".lua";
        std::vector<WakFile> files = test::world_files(fixture_biomes(), {}, "biome_image_map=\"" + path + "\"");
        if (!c.script.empty()) files.push_back({path, test::bytes_of(c.script)});
        ScratchArchive a(files);
        testing::internal::CaptureStderr();
        try {
            map_with_loader(a);
            ADD_FAILURE() << "the map was built";
        } catch (const std::runtime_error& e) {
            // The exception names just the script path; the reason goes to stderr and is checked
            // below.
            EXPECT_STREQ(e.what(), ("cannot run biome map script " + path).c_str());
        }
        // A run-time error carries a traceback after its first line.
        const std::string err = testing::internal::GetCapturedStderr();
        // The + 1 keeps the newline in the compared text. Without a newline, npos + 1 wraps to 0
        // and the comparison fails against an empty string.
        EXPECT_EQ(err.substr(0, err.find('\n') + 1), "biome map " + path + ": " + c.first_line) << err;
    }
}

}  // namespace
}  // namespace kr
