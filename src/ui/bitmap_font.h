#pragma once
// Bitmap fonts of the game's data: a texture and a glyph rectangle per byte,
// read from a font XML file by plain substring search (the file is not parsed
// as XML).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "data/image.h"

namespace kr {

class Wak;

struct FontGlyph {
    int32_t rect_x = 0, rect_y = 0, rect_w = 0, rect_h = 0;  // texels of the texture
    int32_t offset_x = 0, offset_y = 0;                      // unscaled, from the pen and the text's top
    int32_t width = 0;                                       // advance, unscaled
    bool present = false;
};

struct BitmapFont {
    Image texture;  // width 0: the font is unusable
    std::array<FontGlyph, 256> glyphs{};
    int32_t line_height = 7;
    int32_t char_space = 0;
    int32_t word_space = 6;  // the advance of a byte without a glyph

    bool usable() const { return texture.width > 0; }
};

// The part of a glyph's rectangle that lies inside the font's texture: its
// columns [c0, c1) and rows [r0, r1), counted from the rectangle's corner.
// Drawing the glyph visits these texels only, whatever the rectangle says.
struct GlyphTexels {
    int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    int64_t count() const { return std::max<int64_t>(c1 - c0, 0) * std::max<int64_t>(r1 - r0, 0); }
};
GlyphTexels glyph_texels(const FontGlyph& glyph, const Image& texture);

// Missing or unreadable parts keep their defaults; only an error reading an
// archive entry that exists passes through.
BitmapFont load_bitmap_font(const Wak& wak, std::string_view path);

// C atoi of a value, saturating outside int32 instead of overflowing.
int32_t font_number(std::string_view text);

}  // namespace kr
