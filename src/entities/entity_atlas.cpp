// The entity atlas: sprite pictures and named pixel blocks appended once, and
// the sprite instances that show them.
#include "entities/gpu_entity_table.h"

namespace kr {

// Each mix of path, animation and flags is read once and has its own entry; "a.xml|walk!+" is the
// strict, premultiplied one. Failures are remembered too and return null without another read.
const AtlasImage* GpuEntityTable::atlas_image(const std::string& path, const std::string& animation, bool strict,
                                              bool premultiply) {
    std::string key = path + "|" + animation;
    if (strict) key += "!";
    if (premultiply) key += "+";
    auto it = atlas_images.find(key);
    if (it == atlas_images.end()) {
        SpriteFrames frames = read_sprite_xml(*wak, path, animation, strict);
        AtlasImage image;
        if (frames.ok) {
            if (premultiply) premultiply_pixels(frames.pixels);
            // The start index is the atlas size before the pixels are appended, so this must come
            // before the insert.
            image = AtlasImage{int(atlas.size()), frames.width,    frames.height,   frames.frames,
                               frames.ticks,      frames.offset_x, frames.offset_y, true};
            atlas.insert(atlas.end(), frames.pixels.begin(), frames.pixels.end());
        }
        it = atlas_images.emplace(std::move(key), image).first;
    }
    return it->second.ok ? &it->second : nullptr;
}

// The first block stored under a name stays: a later call with the same name gets the old start
// index, and its pixels are ignored.
int GpuEntityTable::add_pixels(const std::string& name, const std::vector<uint32_t>& pixels) {
    auto [it, added] = named_pixels.emplace(name, int(atlas.size()));
    if (added) atlas.insert(atlas.end(), pixels.begin(), pixels.end());
    return it->second;
}

int GpuEntityTable::sprite_index_of(int slot) const {
    for (size_t i = 0; i < sprites.size(); ++i)
        if (sprites[i].slot == slot) return int(i);
    return -1;
}

// Only looks the pictures up and leaves the instances unchanged. A picture may be null when the
// animation can't be read, so callers must test it.
std::vector<std::pair<int, const AtlasImage*>> GpuEntityTable::reimage_sprites(int slot, const std::string& animation) {
    std::vector<std::pair<int, const AtlasImage*>> out;
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (sprites[i].slot != slot || sprites[i].path.empty()) continue;
        out.emplace_back(int(i), atlas_image(sprites[i].path, animation, true, sprites[i].additive));
    }
    return out;
}

// Affects only the first sprite of the slot, and both failures return -1 before anything is
// changed. The instance's path is not updated, so reimage_sprites goes on using the earlier one.
int GpuEntityTable::reskin_sprite(int slot, const std::string& path, const std::string& animation, int offset_x,
                                  int offset_y) {
    const int index = sprite_index_of(slot);
    if (index < 0) return -1;
    const AtlasImage* image = atlas_image(path, animation, false, false);
    if (!image) return -1;
    SpriteInstance& instance = sprites[size_t(index)];
    instance.stand = sprite_image_of(*image);
    instance.walk = instance.stand;
    instance.offset_x = offset_x;
    instance.offset_y = offset_y;
    return index;
}

}  // namespace kr
