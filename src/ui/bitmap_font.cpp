/*
 * Loads a bitmap font from an archive and draws and measures overlay text with it.
 * load_bitmap_font picks settings and glyph boxes out of the font document by plain text search,
 * and draw_text later copies the texels that glyph_texels finds inside the texture. Without a
 * usable font, drawing and measuring both fall back to the built-in 5 by 8 font. draw_text and
 * text_width must use the same advances, or measured text will not line up with drawn text.
 */
#include "ui/bitmap_font.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/wak.h"
#include "ui/builtin_font.h"
#include "ui/overlay_canvas.h"

namespace kr {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text between the first "<name>" and the first "</name>", trimmed.
std::string_view setting(std::string_view doc, std::string_view name) {
    // The two tags are searched for independently. If the closing tag comes before the opening
    // one, the value runs to the end of the document. The result is a view into doc and lives no
    // longer than its bytes.
    const std::string open = "<" + std::string(name) + ">", close = "</" + std::string(name) + ">";
    const size_t a = doc.find(open), b = doc.find(close);
    if (a == std::string_view::npos || b == std::string_view::npos) return {};
    const size_t from = a + open.size();
    std::string_view v = b >= from ? doc.substr(from, b - from) : doc.substr(from);
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    return v;
}

// An attribute ` name="..."` of one element's text, 0 when absent.
int32_t attribute(std::string_view element, std::string_view name) {
    // The leading blank keeps a name from matching the tail of a longer one, such as "width" in
    // "line_width". The number ends at the closing quote, where font_number stops.
    const std::string pattern = " " + std::string(name) + "=\"";
    const size_t at = element.find(pattern);
    return at == std::string_view::npos ? 0 : font_number(element.substr(at + pattern.size()));
}

}  // namespace

// Reads leading white space, one sign and digits, and ignores the rest: "12px" gives 12, "-7"
// gives -7 and text without digits gives 0.
int32_t font_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t v = 0;
    // Capping at 2^32 in each step keeps the 64-bit product from overflowing however many digits
    // follow, yet stays above the int32 range, so the final clamp still yields the proper limit.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t(1) << 32);
    if (negative) v = -v;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

BitmapFont load_bitmap_font(const Wak& wak, std::string_view path) {
    BitmapFont font;
    std::vector<uint8_t> bytes;
    if (!wak.read(path, bytes)) return font;
    const std::string_view doc(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    const std::string_view texture = setting(doc, "Texture");
    // A setting that is absent or empty keeps the font's default.
    for (auto [name, member] : {std::pair{"LineHeight", &font.line_height}, std::pair{"CharSpace", &font.char_space},
                                std::pair{"WordSpace", &font.word_space}})
        if (const std::string_view v = setting(doc, name); !v.empty()) *member = font_number(v);

    // An element runs from its tag name to the next '>', or to the end of the document if there is
    // none. A repeated id overwrites the earlier values.
    for (size_t hit = doc.find("<QuadChar"); hit != std::string_view::npos; hit = doc.find("<QuadChar", hit + 1)) {
        const size_t end = doc.find('>', hit);
        const std::string_view element = doc.substr(hit, end == std::string_view::npos ? std::string_view::npos : end - hit);
        const int32_t id = attribute(element, "id");
        // The glyph table is indexed by one byte, so other ids have no place in it.
        if (id < 0 || id > 255) continue;
        FontGlyph& g = font.glyphs[size_t(id)];
        g.rect_x = attribute(element, "rect_x");
        g.rect_y = attribute(element, "rect_y");
        g.rect_w = attribute(element, "rect_w");
        g.rect_h = attribute(element, "rect_h");
        g.offset_x = attribute(element, "offset_x");
        g.offset_y = attribute(element, "offset_y");
        g.width = attribute(element, "width");
        g.present = true;
    }
    // The texture name is a view into bytes, so the image has to be loaded before that buffer
    // goes.
    if (!texture.empty()) font.texture = load_image_argb(wak, texture);
    return font;
}

// Gives the half-open column and row ranges of the glyph box that lie inside the texture. With a
// texture 100 wide, rect_x = 96 and rect_w = 8 keep columns 0 to 3, and rect_x = -2 starts at
// column 2. A box fully outside gives an empty range. The 64-bit sums cannot overflow on extreme
// font values.
GlyphTexels glyph_texels(const FontGlyph& g, const Image& texture) {
    GlyphTexels in;
    in.c0 = std::max<int64_t>(0, -int64_t(g.rect_x));
    in.c1 = std::min<int64_t>(g.rect_w, int64_t(texture.width) - g.rect_x);
    in.r0 = std::max<int64_t>(0, -int64_t(g.rect_y));
    in.r1 = std::min<int64_t>(g.rect_h, int64_t(texture.height) - g.rect_y);
    return in;
}

// Each byte of the text is one glyph; multi-byte characters are not joined.
void OverlayCanvas::draw_text(int32_t x, int32_t y, std::string_view text, uint32_t colour, int32_t scale,
                              bool shadow) {
    const uint32_t alpha = colour >> 24;
    if (font && font->usable()) {
        const Image& tex = font->texture;
        const uint32_t dark = std::min<uint32_t>(alpha, 220) << 24;
        int64_t pen = x;
        for (unsigned char b : text) {
            const FontGlyph& g = font->glyphs[b];
            if (g.present) {
                const GlyphTexels in = glyph_texels(g, tex);
                for (int64_t r = in.r0; r < in.r1; ++r)
                    for (int64_t c = in.c0; c < in.c1; ++c) {
                        const uint32_t t = tex.pixels[size_t(g.rect_y + r) * size_t(tex.width) + size_t(g.rect_x + c)];
                        // Texels below half alpha are skipped. The others serve as a mask: dark
                        // ones take the shadow colour, or are left out without a shadow, and the
                        // rest take the text colour.
                        if ((t >> 24) < 128) continue;
                        const bool is_dark = (t & 0xFFFFFFu) < 0x404040u;
                        if (is_dark && !shadow) continue;
                        const int64_t px = pen + int64_t(scale) * (g.offset_x + c);
                        const int64_t py = int64_t(y) + int64_t(scale) * (g.offset_y + r);
                        // Blocks wholly off the canvas are dropped while still in 64 bits, so the
                        // narrowing casts below keep their values.
                        if (px >= width || py >= height || px + scale <= 0 || py + scale <= 0) continue;
                        fill_rect(int32_t(px), int32_t(py), scale, scale, is_dark ? dark : colour);
                    }
            }
            // A byte without a glyph moves the pen by the word space. At scale 2, a width of 5 and
            // a character space of 1 advance it by 12.
            pen += int64_t(scale) * ((g.present ? g.width : font->word_space) + int64_t(font->char_space));
        }
        return;
    }
    // Draws the whole text once in one colour. Each font byte is a column with its lowest bit at
    // the top. Bytes outside 32 to 126 draw nothing but still advance, and the pass ends once the
    // pen is past the right edge.
    auto pass = [&](int64_t px, int64_t py, uint32_t c) {
        for (unsigned char b : text) {
            if (b >= 32 && b <= 126)
                for (int k = 0; k < 5; ++k) {
                    const uint8_t column = kBuiltinFont[(b - 32) * 5 + k];
                    for (int r = 0; r < 8; ++r)
                        if (column >> r & 1)
                            fill_rect(int32_t(px + int64_t(scale) * k), int32_t(py + int64_t(scale) * r), scale, scale, c);
                }
            px += int64_t(kBuiltinAdvance) * scale;
            if (px >= width) return;
        }
    };
    // The shadow goes first, one scaled pixel right and down, so that the text covers it.
    if (shadow) pass(int64_t(x) + scale, int64_t(y) + scale, (std::min<uint32_t>(alpha, 200) << 24));
    pass(x, y, colour);
}

int32_t OverlayCanvas::text_width(std::string_view text, int32_t scale) const {
    if (text.empty()) return 0;
    int64_t w = 0;
    if (font && font->usable()) {
        for (unsigned char b : text) {
            const FontGlyph& g = font->glyphs[b];
            w += int64_t(g.present ? g.width : font->word_space) + font->char_space;
        }
    } else {
        // The last character's one-pixel gap is left out, before scaling. The bitmap font's branch
        // keeps its final character space.
        w = int64_t(kBuiltinAdvance) * int64_t(text.size()) - 1;
    }
    return int32_t(std::clamp<int64_t>(w * scale, INT32_MIN, INT32_MAX));
}

}  // namespace kr
