#pragma once
// The overlay's picture of one frame as draw commands, in the order they are
// drawn (a later command covers an earlier one): filled rectangles, pictures
// and texts in window pixels, (0, 0) at the top left, colours 0xAARRGGBB.
// The render recording turns them into the overlay laid over the world.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kr {

struct Image;

struct DrawRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    uint32_t colour = 0;
};

// The picture stretched over the rectangle; each texel multiplied by the tint.
struct DrawImage {
    const Image* image = nullptr;  // not owned: the caches and the UI assets keep it
    int32_t x = 0, y = 0, w = 0, h = 0;
    uint32_t tint = 0xFFFFFFFFu;
};

// A byte string with its top-left corner at (x, y), each glyph enlarged by the
// integer scale; a shadow is a dark copy one scale step down and right.
struct DrawText {
    int32_t x = 0, y = 0;
    std::string text;
    uint32_t colour = 0xFFFFFFFFu;
    int32_t scale = 1;
    bool shadow = false;
};

using DrawCommand = std::variant<DrawRect, DrawImage, DrawText>;

struct DrawList {
    std::vector<DrawCommand> commands;
};

}  // namespace kr
