#pragma once
// The picture a biome-map script paints with the BiomeMap functions, and the
// run of such a script in a host of its own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lua/lua_host.h"

struct lua_State;

namespace kr {

class Wak;

// A word with its low and third bytes exchanged: 0xAARRGGBB words become
// words of the bytes R, G, B, A in memory, and back.
constexpr uint32_t exchange_red_blue(uint32_t c) {
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

// The signed form scripts compare colours in: the stored word with red and
// blue exchanged, read as a signed 32-bit integer.
inline int32_t biome_map_signed_colour(uint32_t stored) { return static_cast<int32_t>(exchange_red_blue(stored)); }

// Script pictures (the biome map's, the editable images) above this many
// pixels are refused with "<Name>: no memory for W x H pixels".
inline constexpr int64_t kMaxScriptImagePixels = int64_t(1) << 28;
// Raises that error; does not return.
int raise_no_memory_for_pixels(lua_State* L, const char* api_name, int width, int height);

// The low 32 bits of argument `index` truncated toward zero (0 when missing,
// NaN or too large), as scripts give colours.
uint32_t script_colour_arg(lua_State* L, int index);

// The process-wide decoder of image files into 0xAARRGGBB words that the
// BiomeMapLoadImage functions read through; empty until the engine installs it.
using ImagePixelLoader =
    std::function<bool(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels)>;
ImagePixelLoader image_pixel_loader();
void set_image_pixel_loader(ImagePixelLoader loader);

int api_BiomeMapSetSize(LuaHost* host, lua_State* L);
int api_BiomeMapSetPixel(LuaHost* host, lua_State* L);
int api_BiomeMapGetPixel(LuaHost* host, lua_State* L);
int api_BiomeMapConvertPixelFromUintToInt(LuaHost* host, lua_State* L);
int api_BiomeMapLoadImage(LuaHost* host, lua_State* L);
int api_BiomeMapLoadImageCropped(LuaHost* host, lua_State* L);

// Runs the script in a temporary host, which prepare (when set) binds the
// families of the layers above first, and hands over the picture it built.
// False with the run's error text when the script fails, and with an empty
// text when it never set a positive width and height.
bool biome_map_from_script(const Wak& archive, int32_t world_seed, const std::string& path, LuaHost::BiomeMapImage& out,
                           std::string& error, const std::function<void(LuaHost&)>& prepare = {});

}  // namespace kr
