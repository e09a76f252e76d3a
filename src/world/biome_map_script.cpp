/*
 * Runs the painting script into a temporary picture and copies it across only on success, so a
 * script that fails never changes the caller's image.
 */
#include "world/biome_map_script.h"

#include <cstdio>

#include "entities/lua_api_families.h"
#include "lua/api_biome_map.h"

namespace kr {

bool run_biome_map_script(const Wak& archive, int32_t world_seed, const std::string& path, Image& out) {
    LuaHost::BiomeMapImage picture;
    std::string error;
    const auto bind_families = [](LuaHost& host) { bind_entity_families(host, LuaHostKind::BiomeMapScript); };
    if (!biome_map_from_script(archive, world_seed, path, picture, error, bind_families)) {
        std::fprintf(stderr, "biome map %s: %s%c", path.c_str(), error.c_str(), '\n');
        return false;
    }
    out.width = picture.width;
    out.height = picture.height;
    out.pixels.resize(picture.pixels.size());
    // Pixel 0xFF112233 becomes 0xFF332211, which little-endian memory holds as the bytes 11 22 33
    // FF.
    for (size_t i = 0; i < picture.pixels.size(); ++i) out.pixels[i] = exchange_red_blue(picture.pixels[i]);
    return true;
}

}  // namespace kr
