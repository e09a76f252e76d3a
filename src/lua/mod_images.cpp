/*
 * Keeps pictures that scripts fill pixel by pixel and answers the Lua calls on them. A script gets
 * an id by name from ModImageMakeEditable or ModImageIdFromFilename and passes it with coordinates
 * to the pixel calls; other engine code takes a copy through editable_image_at. The id is an index
 * into the shared list, and images are only appended, so an id keeps its meaning for the life of
 * the process. The list is used under its lock, and results are pushed to Lua after the lock is
 * released.
 */
#include "lua/mod_images.h"

#include <lua.hpp>

#include <mutex>

#include "data/loose_path.h"
#include "data/wak.h"
#include "lua/api_args.h"
#include "lua/api_biome_map.h"
#include "lua/lua_host.h"
#include "lua/mod_paths.h"

namespace kr {

namespace {

struct ImageList {
    std::mutex lock;
    std::vector<EditableImage> images;
};

// The local static is built on first use, and C++ makes that construction thread-safe.
ImageList& image_list() {
    static ImageList list;
    return list;
}

// The id of the first image with the name, -1 for none. The caller holds the lock.
int find_image(const ImageList& list, const std::string& name) {
    for (size_t i = 0; i < list.images.size(); ++i)
        if (list.images[i].name == name) return int(i);
    return -1;
}

// The pixel word at (x, y) of image id, or null when any of them is out of range.
// The caller holds the lock.
uint32_t* pixel_at(ImageList& list, int id, int x, int y) {
    if (id < 0 || size_t(id) >= list.images.size()) return nullptr;
    EditableImage& image = list.images[size_t(id)];
    // Each axis is checked on its own: at width 4, the point (4, 0) would otherwise give index 4,
    // the first pixel of the next row.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return nullptr;
    // At width 4, the point (1, 2) is word 1 + 2 * 4 = 9. The pointer leads into the shared
    // pixels, so the lock must stay held until the caller has finished reading or writing through
    // it.
    return &image.pixels[size_t(int64_t(x) + int64_t(y) * image.width)];
}

int push_id_and_size(lua_State* L, int id, int width, int height) {
    lua_pushnumber(L, id);
    lua_pushnumber(L, width);
    lua_pushnumber(L, height);
    return 3;
}

}  // namespace

bool editable_image_at(int id, EditableImage& out) {
    ImageList& list = image_list();
    std::lock_guard guard(list.lock);
    if (id < 0 || size_t(id) >= list.images.size()) return false;
    // Copies all the pixels under the lock, so the caller can read them without it and later
    // script writes do not show up in the copy.
    out = list.images[size_t(id)];
    return true;
}

// A name already in the list gives back its id and stored size; the requested size is then
// ignored, and pixels and setter stay as they are. A new image starts with all pixels zero, and no
// file is read for it.
int api_ModImageMakeEditable(LuaHost* host, lua_State* L) {
    const std::string name = lua_string_arg_or(L, 1, "");
    if (!is_data_or_mods_path(name)) return raise_path_refused(L, "ModImageMakeEditable", name);
    const int width = lua_int_arg_or(L, 2, 0), height = lua_int_arg_or(L, 3, 0);
    ImageList& list = image_list();
    int id = -1, w = 0, h = 0;
    bool too_large = false;
    {
        std::lock_guard guard(list.lock);
        id = find_image(list, name);
        if (id >= 0) {
            w = list.images[size_t(id)].width;
            h = list.images[size_t(id)].height;
        } else {
            // Multiplied in 64 bits, because 65536 by 65536 is 4294967296, which does not fit in
            // 32.
            const int64_t count = int64_t(width) * int64_t(height);
            too_large = count > kMaxScriptImagePixels;
            if (!too_large) {
                id = int(list.images.size());
                w = width;
                h = height;
                // A zero or negative product gives an empty pixel vector; with a side of zero or
                // less, pixel_at finds no pixel at any coordinate.
                list.images.push_back({name, width, height, std::vector<uint32_t>(size_t(count > 0 ? count : 0), 0u),
                                       host->current_mod});
            }
        }
    }
    // Raised with the lock released: a Lua error leaves this frame at once.
    if (too_large) return raise_no_memory_for_pixels(L, "ModImageMakeEditable", width, height);
    return push_id_and_size(L, id, w, h);
}

int api_ModImageIdFromFilename(LuaHost*, lua_State* L) {
    const std::string name = lua_string_arg_or(L, 1, "");
    ImageList& list = image_list();
    int id = -1, w = 0, h = 0;
    {
        std::lock_guard guard(list.lock);
        id = find_image(list, name);
        if (id >= 0) {
            w = list.images[size_t(id)].width;
            h = list.images[size_t(id)].height;
        }
    }
    // An unknown name returns a single nil instead of the three numbers.
    if (id < 0) {
        lua_pushnil(L);
        return 1;
    }
    return push_id_and_size(L, id, w, h);
}

int api_ModImageGetPixel(LuaHost*, lua_State* L) {
    const int id = lua_int_arg_or(L, 1, 0), x = lua_int_arg_or(L, 2, 0), y = lua_int_arg_or(L, 3, 0);
    uint32_t value = 0;
    {
        ImageList& list = image_list();
        std::lock_guard guard(list.lock);
        // A bad id or coordinate leaves the value at 0, which a script cannot tell from a pixel
        // that was never written.
        if (const uint32_t* p = pixel_at(list, id, x, y)) value = exchange_red_blue(*p);
    }
    lua_pushnumber(L, double(value));
    return 1;
}

int api_ModImageSetPixel(LuaHost*, lua_State* L) {
    const int id = lua_int_arg_or(L, 1, 0), x = lua_int_arg_or(L, 2, 0), y = lua_int_arg_or(L, 3, 0);
    // The colour is read and converted to the stored byte order before the lock is taken, so no
    // Lua call runs under it. A write outside the image is ignored.
    const uint32_t colour = exchange_red_blue(script_colour_arg(L, 4));
    ImageList& list = image_list();
    std::lock_guard guard(list.lock);
    if (uint32_t* p = pixel_at(list, id, x, y)) *p = colour;
    return 0;
}

// The setter is the host's current_mod at the moment the image was created; later pixel writes by
// other mods do not change it. An unknown name gives "".
int api_ModImageWhoSetContent(LuaHost*, lua_State* L) {
    const std::string name = lua_string_arg_or(L, 1, "");
    std::string setter;
    {
        ImageList& list = image_list();
        std::lock_guard guard(list.lock);
        const int id = find_image(list, name);
        if (id >= 0) setter = list.images[size_t(id)].setter;
    }
    lua_pushlstring(L, setter.data(), setter.size());
    return 1;
}

int api_ModImageDoesExist(LuaHost* host, lua_State* L) {
    const std::string name = lua_string_arg_or(L, 1, "");
    bool exists = false;
    {
        ImageList& list = image_list();
        std::lock_guard guard(list.lock);
        exists = find_image(list, name) >= 0;
    }
    // An image in the list counts even when the archive has no such file. Otherwise the path check
    // comes first, so the archive is asked only about data or mods paths.
    lua_pushboolean(L, exists || (is_data_or_mods_path(name) && host->wak->exists(name)));
    return 1;
}

}  // namespace kr
