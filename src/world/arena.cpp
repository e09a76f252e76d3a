/*
 * Paints a fixed test picture into a grid of cell words. build_arena allocates the grid and hands
 * it to an ArenaPainter, which turns rectangles into words of material index and shade. Scenes are
 * tables of rectangles, with loops for repeated shapes, and a later rectangle overwrites an
 * earlier one, so the drawing order is part of the picture. Nothing is clipped: coordinates must
 * stay within columns 0 to 1023 and rows 0 to 575.
 */
#include "world/arena.h"

#include <span>
#include <stdexcept>

#include "data/material_table.h"

namespace kr {

// The products wrap as unsigned values, and bits 16 to 23 of their XOR become the shade. Cell (1,
// 1) gets 0x8B from x and 0x13 from y, which gives 0x98, or 152.
uint32_t arena_shade(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * static_cast<uint32_t>(-0x746000) ^ static_cast<uint32_t>(y) * 0x13E000u;
    return (h >> 16) & 0xFFu;
}

namespace {

class ArenaPainter {
public:
    ArenaPainter(const MaterialTable& materials, std::vector<uint32_t>& cells) : materials_(materials), cells_(cells) {}

    // Inclusive rectangle; a material the table lacks draws nothing.
    void fill(const char* material, int x0, int x1, int y0, int y1) {
        const MaterialDef* m = materials_.find(material);
        if (!m) return;
        fill_index(static_cast<uint32_t>(m->index), x0, x1, y0, y1);
    }

    void clear_rect(int x0, int x1, int y0, int y1) { fill_index(0, x0, x1, y0, y1); }

    void clear_all() { std::fill(cells_.begin(), cells_.end(), 0u); }

private:
    // The index must fit in the low 16 bits, as the shade starts at bit 16. Index 0 gets a shade
    // too, so clear_rect can leave non-zero words where clear_all writes plain zeros.
    void fill_index(uint32_t index, int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                cells_[static_cast<size_t>(y) * kArenaW + x] = index | arena_shade(x, y) << 16;
    }

    const MaterialTable& materials_;
    std::vector<uint32_t>& cells_;
};

void draw_base_frame(ArenaPainter& p) {
    p.fill("rock_static", 0, 1023, 566, 575);
    p.fill("rock_static", 0, 3, 0, 575);
    p.fill("rock_static", 1020, 1023, 0, 575);
    // The ramp drops one row every three columns: column 120 starts at row 120, column 299 at 120
    // + 179 / 3 = 179.
    for (int x = 120; x <= 299; ++x) {
        int top = 120 + (x - 120) / 3;
        p.fill("rock_static", x, x, top, top + 3);
    }
    p.fill("rock_static", 400, 559, 300, 303);
    p.fill("rock_static", 400, 403, 270, 303);
    p.fill("rock_static", 556, 559, 270, 303);
}

// One inclusive rectangle of a scene; a null material clears it.
struct ArenaRect {
    const char* material;
    int x0, x1, y0, y1;
};

// The box of rows 2 to 5 has 6-cell sides; the oil of row 9 covers the plank of row 6.
const ArenaRect kFireScene[] = {
    {"rock_static", 0, 1023, 564, 575},  {"wood_static", 80, 199, 290, 295},  {"wood_static", 80, 85, 230, 289},
    {"wood_static", 194, 199, 230, 289}, {"wood_static", 80, 199, 224, 229},  {"wood_static", 250, 329, 296, 305},
    {"rock_static", 240, 245, 250, 335}, {"rock_static", 330, 335, 250, 335}, {"oil", 246, 329, 270, 335},
    {"oil", 330, 519, 322, 335},         {"wood_static", 400, 469, 300, 321}, {"water", 540, 619, 300, 335},
};

// The second entry hollows out the block and leaves walls 20 cells thick; the liquids then fill
// the hollow from row 160 down.
const ArenaRect kMudpoolScene[] = {
    {"templebrick_static", 100, 299, 100, 339},
    {nullptr, 120, 279, 120, 319},
    {"water", 120, 279, 160, 299},
    {"mud", 120, 279, 300, 319},
};

// Drawn after the floor and the four pairs of posts.
const ArenaRect kMixPools[] = {
    {"lava", 46, 153, 300, 335}, {"acid", 196, 303, 300, 335},  {"rock_static", 210, 289, 286, 299},
    {"oil", 346, 453, 300, 335}, {"water", 496, 603, 300, 335}, {"oil", 496, 603, 290, 299},
};

void draw(ArenaPainter& p, std::span<const ArenaRect> rects) {
    for (const ArenaRect& r : rects) {
        if (r.material)
            p.fill(r.material, r.x0, r.x1, r.y0, r.y1);
        else
            p.clear_rect(r.x0, r.x1, r.y0, r.y1);
    }
}

void draw_mix_scene(ArenaPainter& p) {
    p.fill("rock_static", 0, 1023, 564, 575);
    for (int s : {0, 150, 300, 450}) {
        p.fill("rock_static", s + 40, s + 45, 230, 335);
        p.fill("rock_static", s + 154, s + 159, 230, 335);
    }
    draw(p, kMixPools);
}

}  // namespace

std::vector<uint32_t> build_arena(const MaterialTable& materials, const std::string& scene) {
    std::vector<uint32_t> cells(static_cast<size_t>(kArenaW) * kArenaH, 0u);
    if (!materials.find("rock_static")) throw std::runtime_error("rock_static material missing");
    ArenaPainter p(materials, cells);
    // A known scene wipes this frame, side walls included; an unknown name keeps it.
    draw_base_frame(p);
    if (scene == "fire") {
        p.clear_all();
        draw(p, kFireScene);
    } else if (scene == "mudpool") {
        p.clear_all();
        draw(p, kMudpoolScene);
    } else if (scene == "mix") {
        p.clear_all();
        draw_mix_scene(p);
    }
    return cells;
}

}  // namespace kr
