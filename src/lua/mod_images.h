#pragma once
// The scripts' editable images: named scratch pictures in memory, addressed
// by their index in one process-wide list (behind its own lock) that only
// grows. Pixels are stored as 0xAARRGGBB; Lua sees 0xAABBGGRR. An image of
// more than kMaxScriptImagePixels (lua/api_biome_map.h) is refused.
//
// Lua names: ModImageMakeEditable, ModImageIdFromFilename, ModImageGetPixel,
// ModImageSetPixel, ModImageWhoSetContent, ModImageDoesExist.
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

namespace kr {

class LuaHost;

struct EditableImage {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // row-major, x + y * width
    std::string setter;
};

// A copy of the image with this id; false when there is none.
bool editable_image_at(int id, EditableImage& out);

int api_ModImageMakeEditable(LuaHost* host, lua_State* L);
int api_ModImageIdFromFilename(LuaHost* host, lua_State* L);
int api_ModImageGetPixel(LuaHost* host, lua_State* L);
int api_ModImageSetPixel(LuaHost* host, lua_State* L);
int api_ModImageWhoSetContent(LuaHost* host, lua_State* L);
int api_ModImageDoesExist(LuaHost* host, lua_State* L);

}  // namespace kr
