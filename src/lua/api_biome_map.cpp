#include "lua/api_biome_map.h"

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "lua/api_args.h"
#include "lua/seed_state.h"

namespace kr {

namespace {

// The low 32 bits of a number truncated toward zero, as the scripts give colours.
uint32_t colour_arg(lua_State* L, int index) {
    return static_cast<uint32_t>(static_cast<uint64_t>(trunc_to_i64(lua_number_arg_or(L, index, 0))));
}

// The index of (x, y), or -1 outside the picture.
int64_t pixel_index(const LuaHost::BiomeMapImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return -1;
    return int64_t(x) + int64_t(y) * image.width;
}

struct LoaderSlot {
    std::mutex lock;
    ImagePixelLoader loader;
};

LoaderSlot& loader_slot() {
    static LoaderSlot slot;
    return slot;
}

// Copies the rectangle (sx, sy, w, h) of the file to (dx, dy); every pixel
// outside the file or the map is skipped on its own.
void copy_image(LuaHost::BiomeMapImage& map, const std::string& file, int dx, int dy,
                std::optional<std::array<int, 4>> crop) {
    const ImagePixelLoader loader = image_pixel_loader();
    int fw = 0, fh = 0;
    std::vector<uint32_t> pixels;
    if (!loader || !loader(file, fw, fh, pixels)) return;
    const auto [sx, sy, w, h] = crop.value_or(std::array<int, 4>{0, 0, fw, fh});
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const int64_t x = int64_t(sx) + c, y = int64_t(sy) + r;
            if (x < 0 || y < 0 || x >= fw || y >= fh) continue;
            const int64_t tx = int64_t(dx) + c, ty = int64_t(dy) + r;
            if (tx < 0 || ty < 0 || tx >= map.width || ty >= map.height) continue;
            map.pixels[size_t(tx + ty * map.width)] = pixels[size_t(x + y * fw)];
        }
}

}  // namespace

ImagePixelLoader image_pixel_loader() {
    std::lock_guard<std::mutex> guard(loader_slot().lock);
    return loader_slot().loader;
}

void set_image_pixel_loader(ImagePixelLoader loader) {
    std::lock_guard<std::mutex> guard(loader_slot().lock);
    loader_slot().loader = std::move(loader);
}

int api_BiomeMapSetSize(LuaHost* host, lua_State* L) {
    LuaHost::BiomeMapImage& image = host->biome_map_image;
    const int width = std::max(0, lua_int_arg_or(L, 1, 0));
    const int height = std::max(0, lua_int_arg_or(L, 2, 0));
    try {
        image.pixels.assign(static_cast<size_t>(int64_t(width) * int64_t(height)), 0u);
    } catch (const std::exception&) {
        // An exception must not cross the Lua state; the script gets an error instead.
        return luaL_error(L, "BiomeMapSetSize: no memory for %d x %d pixels", width, height);
    }
    image.width = width;
    image.height = height;
    return 0;
}

int api_BiomeMapSetPixel(LuaHost* host, lua_State* L) {
    LuaHost::BiomeMapImage& image = host->biome_map_image;
    const int64_t at = pixel_index(image, lua_int_arg_or(L, 1, 0), lua_int_arg_or(L, 2, 0));
    if (at >= 0) image.pixels[static_cast<size_t>(at)] = colour_arg(L, 3);
    return 0;
}

int api_BiomeMapGetPixel(LuaHost* host, lua_State* L) {
    const LuaHost::BiomeMapImage& image = host->biome_map_image;
    const int64_t at = pixel_index(image, lua_int_arg_or(L, 1, 0), lua_int_arg_or(L, 2, 0));
    lua_pushnumber(L, at >= 0 ? biome_map_signed_colour(image.pixels[static_cast<size_t>(at)]) : 0);
    return 1;
}

int api_BiomeMapConvertPixelFromUintToInt(LuaHost*, lua_State* L) {
    lua_pushnumber(L, biome_map_signed_colour(colour_arg(L, 1)));
    return 1;
}

int api_BiomeMapLoadImage(LuaHost* host, lua_State* L) {
    copy_image(host->biome_map_image, lua_string_arg_or(L, 3, ""), lua_int_arg_or(L, 1, 0), lua_int_arg_or(L, 2, 0),
               std::nullopt);
    return 0;
}

int api_BiomeMapLoadImageCropped(LuaHost* host, lua_State* L) {
    copy_image(host->biome_map_image, lua_string_arg_or(L, 3, ""), lua_int_arg_or(L, 1, 0), lua_int_arg_or(L, 2, 0),
               std::array<int, 4>{lua_int_arg_or(L, 4, 0), lua_int_arg_or(L, 5, 0), lua_int_arg_or(L, 6, 0),
                                  lua_int_arg_or(L, 7, 0)});
    return 0;
}

bool biome_map_from_script(const Wak& archive, int32_t world_seed, const std::string& path, LuaHost::BiomeMapImage& out,
                           std::string& error) {
    SeedState seed;
    seed.world_seed = world_seed;
    LuaHost host(archive, &seed);
    error.clear();
    if (!host.run_file(path, &error)) return false;
    if (host.biome_map_image.width <= 0 || host.biome_map_image.height <= 0) return false;
    out = std::move(host.biome_map_image);
    return true;
}

}  // namespace kr
