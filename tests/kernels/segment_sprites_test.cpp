// The sprites kernel's turned instances on lavapipe: records that only follow
// an owner and keep an angle (worm and limb segments, spinning items) are drawn
// turned by ex7.x about the image's origin, limb segments stretched along
// their length by ex7.y; at angle 0 and stretch 1 the drawing is the plain one.
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <vector>

#include "entity_world.h"

namespace kr {
namespace {

constexpr int W = 1024, H = 576;

constexpr const char* kMaterials = R"(<CellData name="air" />)";

constexpr uint32_t kDrawn = 1u << 24;
uint32_t drawn_word(uint32_t argb) { return (63u << 26) | kDrawn | (argb & 0xFFFFFFu); }

// An image of its own colour per pixel, after the atlas's blank word 0.
struct Strip {
    std::vector<uint32_t> atlas{0u};
    SpriteImage image;
    Strip(int width, int height) {
        image = SpriteImage{1, width, height, 1, 6};
        for (int v = 0; v < height; ++v)
            for (int u = 0; u < width; ++u) atlas.push_back(colour(u, v));
    }
    static uint32_t colour(int u, int v) { return 0xFF000000u | uint32_t(16 + 8 * u) << 16 | uint32_t(40 + 30 * v); }
};

SpriteInstance instance_of(int slot, const SpriteImage& image, int origin_x, int origin_y) {
    SpriteInstance s;
    s.slot = slot;
    s.stand = s.walk = image;
    s.offset_x = origin_x;
    s.offset_y = origin_y;
    return s;
}

// How a record follows its owner and what it keeps in ex7.
enum class Part { plain, worm_segment, limb_segment, spinning_item, hovering_item, verlet_point };

EntityState part_at(float x, float y, Part part, float angle, float stretch = 1, int facing = 1) {
    EntityState e;
    e.a = {x, y, 0, 0};
    e.st.x = int32_t(part == Part::spinning_item || part == Part::hovering_item ? EntityKind::body : EntityKind::part);
    e.st.y = facing;
    e.ex7 = {angle, 0, 0, 0};
    switch (part) {
    case Part::plain: e.ex7.x = 1; break;
    case Part::worm_segment: e.ex19.w = 1; break;
    case Part::limb_segment: e.ex7.y = stretch; break;
    case Part::hovering_item: e.st.w = ent_flag::hovering; break;
    case Part::spinning_item:
    case Part::verlet_point: break;
    }
    if (part != Part::plain) e.st.w |= ent_flag::not_self_moving;
    return e;
}

// Layer 0 after one frame of the records, each showing the image with the origin.
std::vector<uint32_t> draw(const std::vector<EntityState>& records, const Strip& strip, int origin_x, int origin_y) {
    test::EntityWorld w(kMaterials);
    std::vector<SpriteInstance> list;
    for (int slot = 0; slot < int(records.size()); ++slot)
        list.push_back(instance_of(slot, strip.image, origin_x, origin_y));
    w.upload_records(records);
    w.upload_sprites(list, strip.atlas);
    w.tick = 1;
    w.run_frame();
    return w.read_words(w.g.spriteLayer0, size_t(W) * H);
}

struct Cell {
    int x, y;
    uint32_t word;
    bool operator==(const Cell&) const = default;
};
std::vector<Cell> drawn_cells(const std::vector<uint32_t>& layer) {
    std::vector<Cell> out;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (const uint32_t word = layer[size_t(y) * W + size_t(x)]) out.push_back({x, y, word});
    return out;
}

constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;

TEST(SegmentSprites, AQuarterTurnLaysAnEightLongSegmentDownOneColumnAndAStretchDoublesIt) {
    // 8 pixels long, 1 thick, the origin at its first pixel's corner: turned a
    // quarter about that corner it hangs down the column left of the slot's cell.
    const Strip strip(8, 1);
    struct Case {
        const char* what;
        Part part;
        float stretch;
        int cells_per_pixel;
    };
    const Case cases[] = {
        {"worm segment", Part::worm_segment, 1, 1},
        {"spinning item", Part::spinning_item, 1, 1},
        {"limb segment", Part::limb_segment, 1, 1},
        {"limb segment stretched twice", Part::limb_segment, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Cell> got = drawn_cells(draw({part_at(300.4f, 200.7f, c.part, kQuarterTurn, c.stretch)},
                                                       strip, 0, 0));
        std::vector<Cell> want;
        for (int k = 0; k < 8 * c.cells_per_pixel; ++k)
            want.push_back({299, 200 + k, drawn_word(Strip::colour(k / c.cells_per_pixel, 0))});
        EXPECT_EQ(got, want);
    }
}

TEST(SegmentSprites, AtAngleZeroAndStretchOneEveryPartDrawsAsThePlainSprite) {
    // 5 x 3 pixels about the origin (2, 1), facing either way, also cut by
    // each edge of the window; the records that keep no angle (a hovering item,
    // a verlet point) are drawn plain whatever their ex7.x holds.
    const Strip strip(5, 3);
    struct Spot {
        float x, y;
        int facing;
    };
    const Spot spots[] = {{400.3f, 300.6f, 1}, {430.3f, 300.6f, -1}, {1.5f, 100.2f, 1},   {1.5f, 130.2f, -1},
                          {1022.8f, 50.5f, 1}, {1022.8f, 80.5f, -1}, {600.1f, 0.4f, 1},    {630.1f, 0.4f, -1},
                          {700.9f, 575.5f, 1}, {730.9f, 575.5f, -1}};
    const auto records = [&](Part part, float angle) {
        std::vector<EntityState> out;
        for (const Spot& at : spots) out.push_back(part_at(at.x, at.y, part, angle, 1, at.facing));
        return out;
    };
    const std::vector<uint32_t> plain = draw(records(Part::plain, 0), strip, 2, 1);
    // Two whole images and eight cut to 4, 3, 4, 5 columns and 2, 2, 2, 2 rows.
    EXPECT_EQ(drawn_cells(plain).size(), 118u);
    struct Case {
        const char* what;
        Part part;
        float angle;
    };
    const Case cases[] = {
        {"worm segment", Part::worm_segment, 0},   {"limb segment", Part::limb_segment, 0},
        {"spinning item", Part::spinning_item, 0}, {"hovering item", Part::hovering_item, -kQuarterTurn},
        {"verlet point", Part::verlet_point, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(draw(records(c.part, c.angle), strip, 2, 1) == plain);
    }
}

TEST(SegmentSprites, ATurnedStretchedMirroredDrawingIsTheSameInEveryRun) {
    const Strip strip(6, 4);
    const std::vector<EntityState> records = {
        part_at(200.5f, 150.5f, Part::limb_segment, 0.7f, 1.6f),
        part_at(260.2f, 150.9f, Part::limb_segment, -2.1f, 0.55f, -1),
        part_at(320.7f, 151.3f, Part::worm_segment, 3.9f),
        part_at(1.2f, 1.2f, Part::spinning_item, 5.5f),  // cut by the window's corner
    };
    const std::vector<uint32_t> first = draw(records, strip, 3, 2);
    const std::vector<Cell> cells = drawn_cells(first);
    EXPECT_GT(cells.size(), 60u);
    for (const Cell& c : cells) EXPECT_TRUE(c.x < 340 && c.y < 170) << c.x << "," << c.y << " strays";
    EXPECT_TRUE(draw(records, strip, 3, 2) == first);
}

}  // namespace
}  // namespace kr
