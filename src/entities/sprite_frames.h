#pragma once
// Sprite pictures: PNG files whole or cut into animation frames by a sprite
// XML file, as 0xAARRGGBB words; the records the sprites kernel draws from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kr {

class Wak;

struct SpriteFrames {
    std::vector<uint32_t> pixels;  // frame after frame, width x height words each, in rows
    int width = 0, height = 0;     // the frame size
    int frames = 1;
    int ticks = 6;  // ticks per frame
    float offset_x = 0, offset_y = 0;
    bool ok = false;
};

// One image stored in the entity atlas; a failed read is cached with ok false.
struct AtlasImage {
    int offset = 0;  // word index of the first pixel in the atlas
    int width = 0, height = 0;
    int frames = 1;
    int ticks = 6;
    float offset_x = 0, offset_y = 0;
    bool ok = false;
};

// One picture of a sprite instance: where it lies in the atlas and how it animates.
struct SpriteImage {
    int offset = 0;
    int width = 0, height = 0;
    int frames = 1;
    int ticks = 6;
};

// One drawn part of a GPU entity slot.
struct SpriteInstance {
    int slot = 0;
    int x = 0, y = 0;  // floor of the position where it was made
    SpriteImage stand;
    SpriteImage walk;                // the stand image again when there is no walking image
    int offset_x = 0, offset_y = 0;  // the image point placed at the record's position
    float z_index = 0;               // higher is drawn behind
    std::string path;                // image or sprite XML file; empty for generated images
    bool additive = false;           // the image was premultiplied for additive drawing
};

SpriteImage sprite_image_of(const AtlasImage& image);
// An instance of one image for standing and walking at floor of (x, y), without path, not additive.
SpriteInstance sprite_instance_at(int slot, double x, double y, const SpriteImage& image, int offset_x, int offset_y,
                                  float z_index);
// Highest z_index first (drawn behind), equal ones kept in order.
void sort_sprites_back_to_front(std::vector<SpriteInstance>& sprites);

// Words of one packed sprite instance in entInst.
inline constexpr size_t kBodyImageWords = 16;
// The first of its four animation words (atlas offset, wait << 16 | count, start, height << 16 | width).
inline constexpr size_t kSpriteAnimWord = 12;
// Appends the 16 entInst words of an instance.
void pack_body_image(const SpriteInstance& instance, std::vector<uint32_t>& words);

SpriteFrames read_sprite_xml(const Wak& wak, const std::string& path, const std::string& animation, bool strict);
bool load_sprite_frames(const Wak& wak, const std::string& path, const std::string& animation, SpriteFrames& out);
bool load_sprite_frames_sized(const Wak& wak, const std::string& path, const std::string& animation,
                              std::vector<uint32_t>& pixels, int& width, int& height);

// Premultiplied for additive drawing: alpha byte 3 on every non-black pixel.
void premultiply_pixels(std::vector<uint32_t>& pixels);
// Recolours the opaque pixels of a grey or red-green shape image with a material colour.
bool tint_pixels(uint32_t* pixels, size_t count, uint32_t colour);
bool tint_pixels(std::vector<uint32_t>& pixels, uint32_t colour);

}  // namespace kr
