#pragma once
// A HUD drawn on a canvas of its own, with assets made in the test, and a
// check that a text shows where it was drawn.
#include <string>

#include "../canvas/canvas_fixture.h"
#include "ui/draw_hud.h"

namespace kr {

struct HudFixture : CanvasFixture {
    HudAssets assets;
    HudFrame frame;

    // A generated world with the mouse outside: no sandbox palette and no
    // crosshair unless a test asks for them.
    HudFixture(int32_t w, int32_t h) : CanvasFixture(w, h) {
        frame.world_mode = true;
        frame.mouse_x = -1;
    }
    void draw() { draw_hud(canvas, assets, frame); }

    // Every pixel of the text, drawn alone without shadow in an opaque colour,
    // has that colour on the HUD.
    bool shows(int32_t x, int32_t y, const std::string& text, int32_t scale, uint32_t colour) const {
        CanvasFixture ref(canvas.width, canvas.height);
        ref.canvas.font = canvas.font;
        ref.canvas.draw_text(x, y, text, colour, scale, false);
        const auto pixels = ref.drawn();
        if (pixels.empty()) return false;
        for (const auto& [px, py] : pixels)
            if (at(px, py) != colour) return false;
        return true;
    }
    int count(uint32_t colour) const {
        int n = 0;
        for (int32_t y = 0; y < canvas.height; ++y)
            for (int32_t x = 0; x < canvas.width; ++x) n += at(x, y) == colour;
        return n;
    }
};

inline Image solid_image(int32_t w, int32_t h, uint32_t word) {
    Image im;
    im.width = w;
    im.height = h;
    im.pixels.assign(size_t(w) * size_t(h), word);
    return im;
}

}  // namespace kr
