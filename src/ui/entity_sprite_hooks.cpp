/*
 * Serves the entity world's picture needs: PNG sizes answered from a cache, an item's GPU sprite
 * rebuilt from its component fields, and a temporary sprite entity that its LifetimeComponent
 * limits. The three functions are independent of one another and keep no state beyond the caches
 * and tables passed in.
 */
#include "ui/entity_sprite_hooks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "data/image.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "ui/ui_image.h"

namespace kr {

bool png_image_size(PngSizeCache& cache, const Wak& wak, const std::string& path, int& width, int& height) {
    auto found = cache.sizes.find(path);
    if (found == cache.sizes.end()) {
        int w = 0, h = 0;
        // A failure is stored as (0, 0) as well, so a missing file is not read again. On a false
        // answer the caller's width and height stay untouched.
        if (!read_png_size(wak, path, w, h)) w = h = 0;
        found = cache.sizes.emplace(path, std::pair{w, h}).first;
    }
    const auto [w, h] = found->second;
    if (w < 1 || h < 1) return false;
    width = w;
    height = h;
    return true;
}

void refresh_item_sprite(EntityRuntime& world, GpuEntityTable& table,
                         const std::function<void(int slot)>& upload_body_image, int entity, bool upload) {
    const EntityRecord* e = world.find_entity(entity);
    if (!e || e->gpu_slot <= 0 || world.get_components(entity, "AbilityComponent", "", true).empty()) return;
    const std::vector<int> sprites = world.get_components(entity, "SpriteComponent", "", true);
    const ComponentRecord* sprite = sprites.empty() ? nullptr : world.find_component(sprites.front());
    if (!sprite) return;
    // A missing field reads as an empty string, which atof below turns into an offset of 0.
    const auto field = [sprite](const char* name) {
        const auto f = sprite->fields.find(name);
        return f == sprite->fields.end() ? std::string() : f->second;
    };
    const std::string file = field("image_file");
    if (file.empty()) return;
    const int ox = int(std::lround(std::atof(field("offset_x").c_str())));
    const int oy = int(std::lround(std::atof(field("offset_y").c_str())));
    const int slot = e->gpu_slot;
    // A slot without a sprite record has nothing to re-skin; the upload further down happens just
    // after a successful re-skin.
    if (table.sprite_index_of(slot) < 0) return;
    if (table.reskin_sprite(slot, file, field("rect_animation"), ox, oy) < 0) return;
    if (upload && upload_body_image) upload_body_image(slot);
}

void create_sprite_for_frames(IEntityWorld& world, UiImageCache& images, const std::string& file, double x, double y,
                              bool centred, double offset_x, double offset_y, int frames, bool emissive) {
    const int id = world.create_entity("sprite_for_frames");
    world.set_transform(id, x, y, 0, 1, 1);
    if (centred)
        if (const Image* picture = ui_image(images, file)) {
            // Adds to the caller's offsets: a picture 9 wide moves offset_x by 4.5. If the picture
            // does not load, the offsets stay as given.
            offset_x += picture->width / 2.0;
            offset_y += picture->height / 2.0;
        }
    world.add_component(id, "LifetimeComponent", {{"lifetime", std::to_string(std::max(1, frames))}});
    world.add_component(id, "SpriteComponent",
                        {{"image_file", file},
                         {"offset_x", std::to_string(offset_x)},  // "%f"
                         {"offset_y", std::to_string(offset_y)},
                         {"emissive", emissive ? "1" : "0"},
                         {"z_index", "-10"}});
}

}  // namespace kr
