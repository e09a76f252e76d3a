/*
 * Reads sprite pictures into ARGB frames and prepares them for drawing. The reader turns a sprite
 * XML or a plain image into equally sized frames stored one after another, and both loaders build
 * on it in its lenient mode. The pixel routines then change such buffers in place. The remaining
 * functions place images in the world, order them by depth and pack them into 32-bit words.
 */
#include "entities/sprite_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>

#include "data/image.h"
#include "data/wak.h"
#include "data/xml.h"

namespace kr {

namespace {

// Frames of one picture are at most this wide and high; animations keep at most this many frames.
constexpr int kMaxFrameSide = 512;
constexpr int kMaxFrames = 64;

// A pixel counts as opaque from this alpha on.
constexpr uint32_t kOpaqueAlpha = 0x80;

// Where the frames lie in the picture. While set is false, the whole image serves as a single
// frame.
struct FrameRect {
    bool set = false;
    int x = 0, y = 0, width = 0, height = 0;
    int count = 1;
    int per_row = 1;
};

// At least one character must stand before the ending, so ".xml" alone does not count.
bool ends_with_xml(const std::string& path) {
    return path.size() >= 5 && path.compare(path.size() - 4, 4, ".xml") == 0;
}

// A file that cannot be read and one that cannot be parsed both give null, so callers have one
// case to handle.
std::unique_ptr<XmlElement> read_xml_file(const Wak& wak, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!wak.read(path, bytes)) return nullptr;
    try {
        return parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The RectAnimation of a sprite file that serves the animation; null when none
// does (for strict reads also when the wanted one is missing).
const XmlElement* pick_animation(const XmlElement& sprite, const std::string& animation, bool strict, bool& fail) {
    const std::string wanted = animation.empty() ? sprite.attr("default_animation", "") : animation;
    const XmlElement* first = nullptr;
    for (const auto& child : sprite.children) {
        if (child->name != "RectAnimation") continue;
        if (child->attr("name", "") == wanted) return child.get();
        if (!first) first = child.get();
    }
    // Reached when no name matched. A strict caller must test fail before it uses the returned
    // element; a lenient one makes do with the first animation, which is null if there is none.
    fail = strict;
    return first;
}

// Text that does not start with a number gives 0.
int attr_int(const XmlElement& e, std::string_view name, std::string_view def) {
    return std::atoi(e.attr(name, def).c_str());
}

}  // namespace

// Sets ok as the very last step, so each early return leaves it unset, though the offsets may
// already be filled in. A strict read wants an XML file that holds the wanted animation; a lenient
// one also takes a plain image or another animation.
SpriteFrames read_sprite_xml(const Wak& wak, const std::string& path, const std::string& animation, bool strict) {
    SpriteFrames out;
    std::string image_file = path;
    FrameRect rect;
    float frame_wait = 0.1f;

    if (ends_with_xml(path)) {
        const std::unique_ptr<XmlElement> root = read_xml_file(wak, path);
        if (!root || root->name != "Sprite") return out;
        image_file = root->attr("filename", "");
        out.offset_x = float(std::atof(root->attr("offset_x", "0").c_str()));
        out.offset_y = float(std::atof(root->attr("offset_y", "0").c_str()));
        bool fail = false;
        const XmlElement* anim = pick_animation(*root, animation, strict, fail);
        if (fail) return out;
        if (anim) {
            rect.x = attr_int(*anim, "pos_x", "0");
            rect.y = attr_int(*anim, "pos_y", "0");
            rect.width = attr_int(*anim, "frame_width", "0");
            rect.height = attr_int(*anim, "frame_height", "0");
            const std::string count_text = anim->attr("frame_count", "1");
            rect.count = std::max(1, std::atoi(count_text.c_str()));
            // Without frames_per_row all frames lie in one row. The lower bound of 1 keeps the
            // division and remainder below from dividing by zero.
            rect.per_row = std::max(1, attr_int(*anim, "frames_per_row", count_text));
            frame_wait = float(std::atof(anim->attr("frame_wait", "0.1").c_str()));
            rect.set = rect.width >= 1 && rect.height >= 1;
        }
    } else if (strict) {
        return out;
    }

    const Image image = load_image_argb(wak, image_file);
    if (image.width <= 0 || image.height <= 0) return out;
    // A missing or empty frame size falls back to the whole image. The fresh FrameRect also drops
    // the position and the frame count read from the XML.
    if (!rect.set) {
        rect = FrameRect{};
        rect.width = image.width;
        rect.height = image.height;
    }
    // Checked before the buffer is allocated, so together with the frame limit it bounds the
    // memory.
    if (rect.width > kMaxFrameSide || rect.height > kMaxFrameSide) return out;

    out.width = rect.width;
    out.height = rect.height;
    out.frames = std::min(rect.count, kMaxFrames);
    // Seconds become ticks at 60 a second: 0.1 gives 6. Very short times still last one tick.
    out.ticks = std::max(1, int(std::lround(frame_wait * 60.0f)));
    out.pixels.assign(size_t(out.frames) * size_t(out.width) * size_t(out.height), 0u);
    uint32_t* dst = out.pixels.data();
    // Frames are numbered along the rows: with 4 per row and a size of 16 by 16, frame 5 starts at
    // column 1, row 1, which is (16, 16) past the rectangle's corner.
    for (int f = 0; f < out.frames; ++f) {
        // The frame's corner in 64 bits: pos_x and pos_y may be any int the XML holds.
        const int64_t fx = int64_t(f % rect.per_row) * rect.width + rect.x;
        const int64_t fy = int64_t(f / rect.per_row) * rect.height + rect.y;
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x, ++dst) {
                const int64_t sx = fx + x, sy = fy + y;
                // Pixels outside the image stay 0. The target pointer moves on in the loop header,
                // so skipped pixels keep their place.
                if (sx >= 0 && sy >= 0 && sx < image.width && sy < image.height)
                    *dst = image.pixels[size_t(sy) * size_t(image.width) + size_t(sx)];
            }
        }
    }
    out.ok = true;
    return out;
}

// Leaves out untouched on failure, so the caller keeps what it had.
bool load_sprite_frames(const Wak& wak, const std::string& path, const std::string& animation, SpriteFrames& out) {
    SpriteFrames frames = read_sprite_xml(wak, path, animation, false);
    if (!frames.ok) return false;
    out = std::move(frames);
    return true;
}

bool load_sprite_frames_sized(const Wak& wak, const std::string& path, const std::string& animation,
                              std::vector<uint32_t>& pixels, int& width, int& height) {
    SpriteFrames frames = read_sprite_xml(wak, path, animation, false);
    if (!frames.ok) return false;
    // Frames follow each other in the buffer, so cutting it to one frame's size keeps the first.
    frames.pixels.resize(size_t(frames.width) * size_t(frames.height));
    pixels = std::move(frames.pixels);
    width = frames.width;
    height = frames.height;
    return true;
}

// Scales each colour by its alpha and replaces the alpha with a fixed 0x03: 0x80FF0000 becomes
// 0x03800000, since 255 * 128 / 255 is 128. A pixel whose colour comes out black becomes 0
// altogether.
void premultiply_pixels(std::vector<uint32_t>& pixels) {
    for (uint32_t& p : pixels) {
        const uint32_t a = p >> 24;
        const uint32_t r = ((p >> 16) & 0xFF) * a / 255;
        const uint32_t g = ((p >> 8) & 0xFF) * a / 255;
        const uint32_t b = (p & 0xFF) * a / 255;
        p = (r | g | b) == 0 ? 0u : 0x03000000u | r << 16 | g << 8 | b;
    }
}

// Works in two passes, so that a refused picture is left unchanged. The first pass refuses it when
// an opaque pixel has any blue, or when no pixel is opaque. The second recolours the opaque pixels
// by a brightness taken from their red and green; the others keep their value.
bool tint_pixels(uint32_t* pixels, size_t count, uint32_t colour) {
    bool any_opaque = false;
    for (size_t i = 0; i < count; ++i) {
        if ((pixels[i] >> 24) < kOpaqueAlpha) continue;
        if ((pixels[i] & 0xFF) != 0) return false;
        any_opaque = true;
    }
    if (!any_opaque) return false;
    const float cr = float((colour >> 16) & 0xFF), cg = float((colour >> 8) & 0xFF), cb = float(colour & 0xFF);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        if ((p >> 24) < kOpaqueAlpha) continue;
        const float red = float((p >> 16) & 0xFF), green = float((p >> 8) & 0xFF);
        // Red and green at 0 give 0.85 + 0.3 + 0.25 = 1.4, clamped to 1.1; both at 255 give 0.3,
        // raised to 0.55.
        const float s = std::clamp(0.85f - (red / 127.5f - 1.0f) * 0.3f - (green / 127.5f - 1.0f) * 0.25f, 0.55f, 1.1f);
        // The cap matters because the brightness can exceed 1: 255 * 1.1 would spill into the next
        // channel's bits.
        const auto channel = [s](float c) { return uint32_t(std::min(c * s, 255.0f)); };
        pixels[i] = 0xFF000000u | channel(cr) << 16 | channel(cg) << 8 | channel(cb);
    }
    return true;
}

bool tint_pixels(std::vector<uint32_t>& pixels, uint32_t colour) {
    return tint_pixels(pixels.data(), pixels.size(), colour);
}

// Uses floor because a plain cast rounds toward zero: x = -0.5 must land on pixel -1, not 0. The
// same image serves for standing and walking.
SpriteInstance sprite_instance_at(int slot, double x, double y, const SpriteImage& image, int offset_x, int offset_y,
                                  float z_index) {
    SpriteInstance s;
    s.slot = slot;
    s.x = int(std::floor(x));
    s.y = int(std::floor(y));
    s.stand = image;
    s.walk = image;
    s.offset_x = offset_x;
    s.offset_y = offset_y;
    s.z_index = z_index;
    return s;
}

// A larger z_index comes first. The stable sort keeps sprites of equal depth in their given order,
// so their overlap does not change between calls.
void sort_sprites_back_to_front(std::vector<SpriteInstance>& sprites) {
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const SpriteInstance& a, const SpriteInstance& b) { return a.z_index > b.z_index; });
}

SpriteImage sprite_image_of(const AtlasImage& image) {
    return SpriteImage{image.offset, image.width, image.height, image.frames, image.ticks};
}

// Appends 16 words per instance: four for slot, offsets and depth, four for each image, and four
// zeros. A reader of the buffer relies on this order and count.
void pack_body_image(const SpriteInstance& instance, std::vector<uint32_t>& words) {
    const auto image_words = [&words](const SpriteImage& image) {
        words.push_back(uint32_t(image.offset));
        words.push_back(uint32_t(image.width));
        words.push_back(uint32_t(image.height));
        // Ticks take the upper 16 bits and frames the lower: 6 ticks and 4 frames give 0x00060004.
        // Frames must stay below 65536 or they would run into the ticks.
        words.push_back(uint32_t(image.ticks) << 16 | uint32_t(image.frames));
    };
    words.push_back(uint32_t(instance.slot));
    words.push_back(uint32_t(instance.offset_x));
    words.push_back(uint32_t(instance.offset_y));
    // Depth is stored in hundredths, so 1.25 becomes 125. The step through int32_t keeps negative
    // depths as two's complement.
    words.push_back(uint32_t(int32_t(std::lround(instance.z_index * 100.0f))));
    image_words(instance.stand);
    image_words(instance.walk);
    words.insert(words.end(), 4, 0u);
}

}  // namespace kr
