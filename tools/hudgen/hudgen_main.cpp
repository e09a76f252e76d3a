// Draws the demo game's HUD pictures: the bar icons (health, jetpack, mana,
// money), the 20 x 20 inventory boxes with the item backgrounds of the eight
// spell types, the inactive and hovered overlays, the three-piece message
// frame, and the two bitmap fonts with their textures: the white pixel font
// (every printable byte of the built-in letters, white with a dark outline)
// and the damage font (a larger face of the digits, '-' and the letters of
// the damage words).
// Usage: hudgen <staged game data folder>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "matgfx/png_encoder.h"
#include "ui/builtin_font.h"
#include "ui/hud_assets.h"
#include "ui/overlay_canvas.h"
#include "wakpack/wak_writer.h"

namespace {

namespace fs = std::filesystem;
using kr::pack_argb;

// A picture drawn with the canvas's primitives.
struct Picture {
    std::vector<uint32_t> storage;
    kr::OverlayCanvas canvas;

    Picture(int w, int h) : storage(size_t(w) * size_t(h), 0) {
        canvas.pixels = storage.data();
        canvas.width = w;
        canvas.height = h;
        canvas.clear();
    }
    void write(const fs::path& path) const {
        fs::create_directories(path.parent_path());
        kr::write_bytes_file(path, kr::encode_png_argb(uint32_t(canvas.width), uint32_t(canvas.height), storage));
    }
};

constexpr uint32_t kOutline = pack_argb(28, 22, 30, 255);

Picture health_icon() {
    Picture p(9, 8);
    const uint32_t red = pack_argb(220, 48, 52, 255), light = pack_argb(255, 150, 150, 255);
    for (int y = 0; y < 8; ++y) {
        // A heart: two lobes above a point.
        const int half = y < 2 ? -1 : 4 - (y - 2) * 4 / 5;
        if (y == 0) {
            p.canvas.fill_rect(1, 0, 3, 1, red);
            p.canvas.fill_rect(5, 0, 3, 1, red);
        } else if (y == 1) {
            p.canvas.fill_rect(0, 1, 9, 1, red);
        } else {
            p.canvas.fill_rect(4 - half, y, 2 * half + 1, 1, red);
        }
    }
    p.canvas.put_pixel(2, 1, light);
    return p;
}

Picture jetpack_icon() {
    Picture p(8, 8);
    p.canvas.fill_rect(1, 0, 6, 5, pack_argb(150, 150, 170, 255));
    p.canvas.draw_rect(1, 0, 6, 5, kOutline);
    p.canvas.fill_rect(2, 5, 1, 3, pack_argb(255, 170, 64, 255));
    p.canvas.fill_rect(5, 5, 1, 3, pack_argb(255, 170, 64, 255));
    p.canvas.put_pixel(2, 7, pack_argb(255, 240, 120, 255));
    p.canvas.put_pixel(5, 7, pack_argb(255, 240, 120, 255));
    return p;
}

Picture mana_icon() {
    Picture p(7, 8);
    const uint32_t blue = pack_argb(66, 168, 226, 255);
    p.canvas.fill_rect(3, 0, 1, 8, blue);
    p.canvas.fill_rect(2, 2, 3, 5, blue);
    p.canvas.fill_rect(1, 4, 5, 2, blue);
    p.canvas.put_pixel(2, 4, pack_argb(200, 240, 255, 255));
    return p;
}

Picture money_icon() {
    Picture p(8, 8);
    const uint32_t gold = pack_argb(240, 200, 60, 255);
    p.canvas.fill_rect(1, 1, 6, 6, gold);
    p.canvas.fill_rect(2, 0, 4, 8, gold);
    p.canvas.fill_rect(0, 2, 8, 4, gold);
    p.canvas.fill_rect(3, 2, 2, 4, pack_argb(180, 130, 30, 255));
    return p;
}

// A 20 x 20 slot box: a dark inside and a frame; a tint marks the spell type.
Picture box(uint32_t inside, uint32_t frame, uint32_t corner) {
    Picture p(20, 20);
    p.canvas.fill_rect(1, 1, 18, 18, inside);
    p.canvas.draw_rect(0, 0, 20, 20, frame);
    for (int x : {0, 19})
        for (int y : {0, 19}) p.canvas.put_pixel(x, y, corner);
    return p;
}

Picture inactive_overlay() {
    Picture p(20, 20);
    for (int i = 2; i < 18; ++i) {
        p.canvas.put_pixel(i, i, pack_argb(10, 10, 10, 160));
        p.canvas.put_pixel(19 - i, i, pack_argb(10, 10, 10, 160));
    }
    return p;
}

// 72 x 24: a left cap, a middle that stretches and a right cap, 24 wide each.
Picture important_message_frame() {
    Picture p(72, 24);
    for (int y = 0; y < 24; ++y) {
        const int shade = y < 12 ? y : 23 - y;
        p.canvas.fill_rect(0, y, 72, 1, pack_argb(uint32_t(170 + 4 * shade), uint32_t(80 + 3 * shade), 24, 245));
    }
    const uint32_t gold = pack_argb(255, 196, 70, 255);
    p.canvas.fill_rect(0, 0, 72, 2, gold);
    p.canvas.fill_rect(0, 22, 72, 2, gold);
    p.canvas.fill_rect(0, 0, 2, 24, gold);
    p.canvas.fill_rect(70, 0, 2, 24, gold);
    for (int x : {5, 66}) p.canvas.fill_rect(x - 1, 9, 3, 6, gold);
    return p;
}

// A font: each byte's built-in letter enlarged by `scale` with a one-pixel
// dark outline, 16 cells a row in the texture; the XML names every glyph.
void write_font(const fs::path& data, const std::string& name, const std::string& chars, int scale) {
    const int cw = 5 * scale + 2, ch = 8 * scale + 2, per_row = 16;
    const int rows = (int(chars.size()) + per_row - 1) / per_row;
    Picture tex(cw * per_row, ch * rows);
    std::string xml = "<FontData>\n  <Texture>data/fonts/" + name + ".png</Texture>\n  <LineHeight>" +
                      std::to_string(8 * scale) + "</LineHeight>\n  <CharSpace>0</CharSpace>\n  <WordSpace>" +
                      std::to_string(6 * scale) + "</WordSpace>\n";
    for (size_t i = 0; i < chars.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(chars[i]);
        const int ox = int(i % per_row) * cw, oy = int(i / per_row) * ch;
        const auto set = [&](int k, int r) { return kr::kBuiltinFont[(c - 32) * 5 + k] >> r & 1; };
        // The outline first, then the letter over it.
        for (int k = 0; k < 5; ++k)
            for (int r = 0; r < 8; ++r)
                if (set(k, r)) tex.canvas.fill_rect(ox + k * scale, oy + r * scale, scale + 2, scale + 2, kOutline);
        for (int k = 0; k < 5; ++k)
            for (int r = 0; r < 8; ++r)
                if (set(k, r)) tex.canvas.fill_rect(ox + 1 + k * scale, oy + 1 + r * scale, scale, scale, 0xFFFFFFFFu);
        xml += "  <QuadChar id=\"" + std::to_string(c) + "\" rect_x=\"" + std::to_string(ox) + "\" rect_y=\"" +
               std::to_string(oy) + "\" rect_w=\"" + std::to_string(cw) + "\" rect_h=\"" + std::to_string(ch) +
               "\" offset_x=\"-1\" offset_y=\"-1\" width=\"" + std::to_string(6 * scale) + "\"></QuadChar>\n";
    }
    xml += "</FontData>\n";
    tex.write(data / "fonts" / (name + ".png"));
    kr::write_bytes_file(data / "fonts" / (name + ".xml"), std::vector<uint8_t>(xml.begin(), xml.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hudgen <staged game data folder>\n");
        return 2;
    }
    try {
        const fs::path data = argv[1];
        const fs::path hud = data / "ui_gfx/hud", inv = data / "ui_gfx/inventory";
        health_icon().write(hud / "health.png");
        jetpack_icon().write(hud / "jetpack.png");
        mana_icon().write(hud / "mana.png");
        money_icon().write(hud / "money.png");
        const uint32_t frame = pack_argb(120, 100, 80, 255), corner = pack_argb(70, 56, 44, 255);
        box(pack_argb(20, 16, 18, 230), frame, corner).write(inv / "full_inventory_box.png");
        box(pack_argb(44, 36, 30, 235), pack_argb(255, 200, 110, 255), corner)
            .write(inv / "full_inventory_box_highlight.png");
        box(pack_argb(60, 60, 70, 120), pack_argb(230, 230, 240, 255), corner)
            .write(inv / "quick_inventory_box_hovered.png");
        inactive_overlay().write(inv / "inventory_box_inactive_overlay.png");
        const uint32_t tints[kr::kSpellTypes] = {
            pack_argb(90, 36, 30, 240), pack_argb(90, 70, 30, 240), pack_argb(36, 60, 100, 240),
            pack_argb(30, 84, 70, 240), pack_argb(40, 80, 30, 240), pack_argb(70, 40, 90, 240),
            pack_argb(80, 80, 80, 240), pack_argb(90, 50, 70, 240)};
        for (int i = 0; i < kr::kSpellTypes; ++i)
            box(tints[i], frame, corner).write(inv / ("item_bg_" + std::string(kr::kSpellTypeNames[i]) + ".png"));
        important_message_frame().write(data / "ui_gfx/decorations/3piece_important_msg.png");
        std::string printable;
        for (int c = 32; c <= 126; ++c) printable += char(c);
        write_font(data, "font_pixel_white", printable, 1);
        write_font(data, "font_damage", "0123456789-BCIKLORT", 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hudgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
