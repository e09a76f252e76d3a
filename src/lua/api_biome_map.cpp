/*
 * Lets a script draw a picture of 32-bit colours held in its LuaHost: it sets the size, then
 * writes pixels or copies image files in. biome_map_from_script runs such a script in a fresh host
 * and moves the finished picture out. Files are decoded by one loader shared by the whole process
 * behind a lock; until it is set, image loads copy nothing. Pixels outside the picture are ignored
 * rather than raised as errors.
 */
#include "lua/api_biome_map.h"

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

#include "data/loose_path.h"
#include "lua/api_args.h"
#include "lua/game_script_calls.h"
#include "lua/seed_state.h"

namespace kr {

namespace {

// The index of (x, y), or -1 outside the picture.
int64_t pixel_index(const LuaHost::BiomeMapImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return -1;
    return int64_t(x) + int64_t(y) * image.width;
}

// The lock covers only reading and replacing the loader, not running it.
struct LoaderSlot {
    std::mutex lock;
    ImagePixelLoader loader;
};

LoaderSlot& loader_slot() {
    static LoaderSlot slot;
    return slot;
}

// The columns (or rows) c of [0, count) with 0 <= src + c < src_size and
// 0 <= dst + c < dst_size, as [first, last).
std::pair<int64_t, int64_t> clipped_span(int64_t src, int64_t dst, int64_t count, int64_t src_size, int64_t dst_size) {
    // With src=-2, dst=3, count=10 and sizes 5 and 6, first is 2 and last is 3: only column 2 is
    // copied, from 0 to 5. The 64-bit values keep the negations and differences from overflowing.
    const int64_t first = std::max({int64_t(0), -src, -dst});
    const int64_t last = std::min({count, src_size - src, dst_size - dst});
    // Without the max, rectangles that do not overlap would give a last below first and a negative
    // length.
    return {first, std::max(first, last)};
}

// Copies the rectangle (sx, sy, w, h) of the file to (dx, dy). The rectangle
// is clipped to the file and the map first, so only pixels that are copied
// are visited.
void copy_image(LuaHost::BiomeMapImage& map, const std::string& file, int dx, int dy,
                std::optional<std::array<int, 4>> crop) {
    if (!is_data_or_mods_path(file)) return;
    const ImagePixelLoader loader = image_pixel_loader();
    int fw = 0, fh = 0;
    std::vector<uint32_t> pixels;
    if (!loader || !loader(file, fw, fh, pixels)) return;
    // The loader's sizes are checked against the pixels it delivered, because the copy below
    // relies on them for its indices.
    if (fw <= 0 || fh <= 0 || pixels.size() < size_t(int64_t(fw) * fh)) return;
    const auto [sx, sy, w, h] = crop.value_or(std::array<int, 4>{0, 0, fw, fh});
    const auto [c0, c1] = clipped_span(sx, dx, w, fw, map.width);
    const auto [r0, r1] = clipped_span(sy, dy, h, fh, map.height);
    for (int64_t r = r0; r < r1; ++r) {
        // With a negative sx or dx these row starts can lie before the data: sx=-2 gives from=-2
        // in row 0, and c0=2 brings it to 0. The offsets are therefore added up before they touch
        // an iterator.
        const int64_t from = (sy + r) * fw + sx, to = (dy + r) * int64_t(map.width) + dx;
        std::copy(pixels.begin() + (from + c0), pixels.begin() + (from + c1), map.pixels.begin() + (to + c0));
    }
}

}  // namespace

int raise_no_memory_for_pixels(lua_State* L, const char* api_name, int width, int height) {
    return luaL_error(L, "%s: no memory for %d x %d pixels", api_name, width, height);
}

uint32_t script_colour_arg(lua_State* L, int index) {
    // Keeps the low 32 bits, so a colour may come unsigned or as its negative signed form:
    // 4278190080 and -16777216 both give 0xFF000000.
    return static_cast<uint32_t>(static_cast<uint64_t>(trunc_to_i64(lua_number_arg_or(L, index, 0))));
}

// Returns a copy, so a slow decode runs without holding the lock.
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
    // Multiplied in 64 bits and checked before the image is touched, so a size that is refused
    // leaves the old picture in place. An accepted size clears every pixel, even if it equals the
    // old one.
    const int64_t count = int64_t(width) * int64_t(height);
    if (count > kMaxScriptImagePixels) return raise_no_memory_for_pixels(L, "BiomeMapSetSize", width, height);
    image.pixels.assign(static_cast<size_t>(count), 0u);
    image.width = width;
    image.height = height;
    return 0;
}

int api_BiomeMapSetPixel(LuaHost* host, lua_State* L) {
    LuaHost::BiomeMapImage& image = host->biome_map_image;
    const int64_t at = pixel_index(image, lua_int_arg_or(L, 1, 0), lua_int_arg_or(L, 2, 0));
    if (at >= 0) image.pixels[static_cast<size_t>(at)] = script_colour_arg(L, 3);
    return 0;
}

int api_BiomeMapGetPixel(LuaHost* host, lua_State* L) {
    const LuaHost::BiomeMapImage& image = host->biome_map_image;
    const int64_t at = pixel_index(image, lua_int_arg_or(L, 1, 0), lua_int_arg_or(L, 2, 0));
    // A position outside the picture reads as 0, which a script cannot tell from a pixel of colour
    // 0.
    lua_pushnumber(L, at >= 0 ? biome_map_signed_colour(image.pixels[static_cast<size_t>(at)]) : 0);
    return 1;
}

int api_BiomeMapConvertPixelFromUintToInt(LuaHost*, lua_State* L) {
    lua_pushnumber(L, biome_map_signed_colour(script_colour_arg(L, 1)));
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
                           std::string& error, const std::function<void(LuaHost&)>& prepare) {
    // Declared before the host, which is given its address, so the seed outlives it.
    SeedState seed;
    seed.world_seed = world_seed;
    LuaHost host(archive, &seed);
    if (prepare) prepare(host);
    error.clear();
    if (!run_game_file(host, path, &error)) return false;
    // A script that runs but leaves the picture without a size counts as a failure too. out is
    // written only after this check, so it keeps its old content whenever false is returned.
    if (host.biome_map_image.width <= 0 || host.biome_map_image.height <= 0) return false;
    out = std::move(host.biome_map_image);
    return true;
}

}  // namespace kr
