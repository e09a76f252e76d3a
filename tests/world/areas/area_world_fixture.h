#pragma once
// A small world for the chunk-script and area tests: a 38 x 17 biome map whose
// cells (35, 14) and (36, 14) are one wang biome with a spawn script, beside a
// biome with a failing script, one that writes a global, and a plain one
// without a wang template. Column 0 and the two cells above the wang biome
// have no biome. The scene list holds a white scene reaching down from there
// into the wang biome, and two scene entities.
#include <string>
#include <vector>

#include "data/fixtures/scratch_archive.h"
#include "matgfx/png_encoder.h"
#include "wang_fixture.h"
#include "world/scene_image.h"
#include "world_fixture.h"

namespace kr::test {

constexpr uint32_t kWangland = 0x102030, kBroken = 0x203040, kGlobals = 0x304050, kPlain = 0x405060;
constexpr uint32_t kNoBiome = 0x000001;

inline std::vector<uint8_t> png_of(const Image& img) {
    std::vector<uint32_t> argb;
    for (uint32_t p : img.pixels) argb.push_back(pixel_argb(p));
    return encode_png_argb(uint32_t(img.width), uint32_t(img.height), argb);
}

inline std::vector<uint8_t> png_argb(int w, int h, std::vector<uint32_t> argb) {
    return encode_png_argb(uint32_t(w), uint32_t(h), argb);
}

inline const char* kWanglandScript = R"(
function init(x, y, w, h)
    LoadPixelScene("data/scenes/room.png", "", x + 100, y + 40, "")
end
function spawn_small_enemies(x, y)
    EntityLoad("data/entities/bat.xml", x, y)
end
function spawn_items(x, y)
    EntityLoad("data/entities/flask.xml", x + 0.25, y + 0.75)
end
function spawn_lamp(x, y)
    error("lamp broke")
end
)";

inline std::vector<WakFile> area_world_files(const std::vector<WakFile>& extra = {}) {
    auto colour = [](int x, int y) -> uint32_t {
        if (x == 0 || (y == 13 && (x == 35 || x == 36))) return kNoBiome;
        if (y == 14 && (x == 35 || x == 36)) return kWangland;
        if (y == 14 && x == 37) return kBroken;
        if (y == 15 && x == 37) return kGlobals;
        return kPlain;
    };
    // Cave pockets in rock, with a few red enemy pixels in them.
    const Image tmpl = painted_template(6, [](int x, int y) {
        if ((x * 7 + y * 3) % 11 < 6) return (x + y) % 9 == 0 ? 0xff0000u : 0x000000u;
        return 0xffffffu;
    });
    std::vector<FixtureBiome> biomes = {
        {"data/biome/wangland.xml", kWangland,
         topology("type=\"BIOME_WANG_TILE\" wang_template_file=\"data/wang/wangland.png\" "
                  "lua_script=\"data/scripts/wangland.lua\" background_image=\"data/bg.png\"")},
        {"data/biome/broken.xml", kBroken, topology("type=\"BIOME_SOLID\" lua_script=\"data/scripts/broken.lua\"")},
        {"data/biome/globals.xml", kGlobals, topology("type=\"BIOME_SOLID\" lua_script=\"data/scripts/globals.lua\"")},
        {"data/biome/plain.xml", kPlain, topology("type=\"BIOME_WANG_TILE\"")},
    };
    std::vector<WakFile> files = world_files(biomes, map_png(38, 17, colour));
    std::vector<uint32_t> room(16, 0xff808080u);
    room[5] = 0xff00ff00u;  // a marker pixel: spawn_items
    room[10] = 0xffffffffu;
    files.push_back({"data/scenes/room.png", png_argb(4, 4, room)});
    files.push_back({"data/wang/wangland.png", png_of(tmpl)});
    files.push_back({"data/bg.png", png_argb(2, 1, {0xff112233u, 0x80445566u})});
    files.push_back({"data/scripts/wangland.lua", bytes_of(kWanglandScript)});
    files.push_back({"data/scripts/broken.lua", bytes_of("function init( -- not Lua")});
    files.push_back({"data/scripts/globals.lua", bytes_of("function init(x, y) GlobalsSetValue('kr_seen', 'yes') "
                                                          "EntityLoad('data/entities/hidden.xml', x, y) end")});
    files.push_back({"data/scenes/white.png", png_argb(1, 400, std::vector<uint32_t>(400, 0xffffffffu))});
    files.push_back({"data/biome/_pixel_scenes.xml", bytes_of(R"(<PixelScenes><mBufferedPixelScenes>
        <PixelScene material_filename="data/scenes/white.png" pos_x="90" pos_y="-300" />
        <PixelScene just_load_an_entity="data/entities/sign.xml" pos_x="50" pos_y="60" />
        <PixelScene just_load_an_entity="data/entities/far.xml" pos_x="-5000" pos_y="60" />
        </mBufferedPixelScenes></PixelScenes>)")});
    files.insert(files.end(), extra.begin(), extra.end());
    return files;
}

}  // namespace kr::test
