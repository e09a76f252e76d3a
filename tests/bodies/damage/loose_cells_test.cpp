/*
 * Runs process_loose_cells over a small world of cells and checks what becomes of ground that a
 * dug hole cuts off: a small group turns into particles, a larger one into a rigid body with a
 * slot and an image, and some groups stay put. The pass works from changes, so a test runs it once
 * to remember the window, alters a cell and runs it again. What carries over between runs lives in
 * the fixture's cells and physics member, while the tick struct is built anew. The last test also
 * calls cut_loose_chunk to check that it picks texels by the same rule.
 */
#include "bodies/loose_cells.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bodies/damage/body_world.h"
#include "physics/body_material_table.h"
#include "spells/particle_request.h"

namespace kr {
namespace {

constexpr uint32_t kBrickColour = 0xff884422u;

// Rock ground, a brick that comes loose as a body of brick_loose, and a stone whose body material the ground
// holds.
struct LooseWorld : test::BodyWorld {
    // Indexes into the material table. brick and stone name the material of their bodies through
    // convert_to_box2d_material; rock names none and serves as plain support.
    int rock = 0, brick = 0, brick_loose = 0, stone = 0, stone_loose = 0;
    std::unique_ptr<ParticleRequests> particles = std::make_unique<ParticleRequests>();
    int32_t view_x = 0, view_y = 0;

    LooseWorld() {
        rock = material("rock", {}, kMatKindStatic);
        brick_loose = material("brick_loose", {{"density", "4"}}, 0);
        brick = material("brick", {{"convert_to_box2d_material", "brick_loose"}}, kMatKindStatic);
        stone_loose = material("stone_loose", {{"solid_static_type", "1"}}, 0);
        stone = material("stone", {{"convert_to_box2d_material", "stone_loose"}}, kMatKindStatic);
        materials.materials[size_t(brick)].graphics_color = kBrickColour;
        // loose_targets is derived from the material table, so this has to follow the material()
        // calls above.
        physics.loose_targets = build_body_material_table(materials);
        *particles = {};
    }
    void run() {
        LooseCellsTick t{{cells.data(), 0, 0, &materials, records, &physics.material_textures},
                         view_x,
                         view_y,
                         &f.world,
                         physics,
                         &f.slots,
                         &uploads,
                         particles.get(),
                         rng,
                         true};
        process_loose_cells(t);
    }
    // Both corners are included: fill(100, 200, 104, 200) writes five cells.
    void fill(int x0, int y0, int x1, int y1, int m) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) cell(x, y) = uint32_t(m);
    }
    // Remembers the window, then digs out one cell and runs again.
    void dig(int x, int y) {
        run();
        cell(x, y) = 0;
        run();
    }
    int live_bodies() const { return int(bodies_of_all().size()); }
    std::vector<int> bodies_of_all() const {
        std::vector<int> out;
        // The range up to count can include freed records, so the index alone does not tell a live
        // body.
        for (int i = 0; i < *physics.table->count; ++i)
            if (!physics.table->is_free(i)) out.push_back(i);
        return out;
    }
};

TEST(LooseCells, FourCellsBecomeParticlesFiveABody) {
    for (const int cells : {4, 5}) {
        LooseWorld w;
        w.fill(100, 201, 140, 201, w.rock);
        // With cells = 4 this lays bricks at x 100 to 104, and the dig at 104 leaves 100 to 103.
        w.fill(100, 200, 100 + cells, 200, w.brick);  // one more, to be dug out
        w.dig(100 + cells, 200);
        EXPECT_EQ(w.cell(100, 200), 0u) << cells;
        if (cells == 4) {
            EXPECT_EQ(w.particles->count, 4u);
            EXPECT_EQ(w.particles->requests[0].kind, particle_kind::emitted);
            EXPECT_EQ(w.particles->requests[0].colour, (kBrickColour & 0xffffffu) | kParticleEmittedBit);
            EXPECT_EQ(w.live_bodies(), 0);
            continue;
        }
        EXPECT_EQ(w.particles->count, 0u);
        ASSERT_EQ(w.live_bodies(), 1);
        const int body = w.bodies_of_all()[0];
        const int slot = w.physics.table->record(body).owner;
        EXPECT_TRUE(w.f.table.named_pixels.count("loose#0"));
        // Origin 1 together with entity 0 marks a slot that holds a loose body with no entity
        // behind it.
        EXPECT_EQ(w.physics.slot_origin[size_t(slot)], 1);
        EXPECT_EQ(w.entity_of(slot), 0);
        EXPECT_EQ(w.physics.body_tables.material_of(body), w.brick_loose);
        EXPECT_EQ(w.f.host[size_t(slot)].ex5.z, float(w.brick_loose + 1));
        EXPECT_EQ(w.image_of(slot), std::vector<uint32_t>(5, kBrickColour));
    }
}

TEST(LooseCells, WideGroupsAndHeldGroupsStay) {
    struct Case {
        const char* name;
        int width;
        bool stone;  // the ground holds stone, not brick
        bool stays;
    };
    for (const Case c : {Case{"129 wide", 129, false, true}, Case{"128 wide", 128, false, false},
                         Case{"held stone on rock", 6, true, true}, Case{"brick on rock", 6, false, false}}) {
        LooseWorld w;
        const int m = c.stone ? w.stone : w.brick;
        // x runs from 10 to 10 + width, so digging out the end cell leaves exactly width cells in
        // the row.
        w.fill(10, 301, 10 + c.width, 301, w.rock);
        w.fill(10, 300, 10 + c.width, 300, m);
        w.dig(10 + c.width, 300);
        EXPECT_EQ(w.cell(10, 300), c.stays ? uint32_t(m) : 0u) << c.name;
        EXPECT_EQ(w.live_bodies(), c.stays ? 0 : 1) << c.name;
    }
}

TEST(LooseCells, TheFloodFillKeepsToItsBoxAroundTheSeed) {
    LooseWorld w;
    w.fill(0, 401, 300, 401, w.rock);
    // The stone covers x 0 to 299. The hole at 50 leaves 249 cells on its right (51 to 299), so a
    // report of 192 shows that the fill stopped at its box and not at the end of the stone.
    w.fill(0, 400, 299, 400, w.stone);
    w.run();
    w.cell(50, 400) = 0;
    testing::internal::CaptureStdout();
    w.run();
    const std::string out = testing::internal::GetCapturedStdout();
    // Left of the hole the whole run of 50; right of it 192 cells, the seed's box.
    EXPECT_EQ(out, "loose cells: 50 cells stay, held by the ground\nloose cells: 192 cells stay, held by the ground\n");
}

TEST(LooseCells, NothingRunsWhileTheWindowScrolls) {
    LooseWorld w;
    w.fill(100, 201, 140, 201, w.rock);
    w.fill(100, 200, 110, 200, w.brick);
    w.run();
    const size_t queued = w.physics.loose_cells.queue.size();
    w.cell(110, 200) = 0;
    // The run at the moved view must leave both the queue and the remembered window alone. If it
    // took in the new cells here, the hole at 110 would no longer count as a change once the view
    // is back at 0, and the ten bricks would stay.
    w.view_x = 4;
    w.run();
    EXPECT_EQ(w.physics.loose_cells.queue.size(), queued);
    EXPECT_EQ(w.live_bodies(), 0);
    w.view_x = 0;
    w.run();
    EXPECT_EQ(w.live_bodies(), 1);
}

TEST(LooseCells, PiecesTakeTheMaterialsTexel) {
    LooseWorld w;
    // A 2 x 2 texture of the brick: texel (x mod 2, y mod 2).
    w.physics.material_textures.texels = {0, 0xff000001u, 0xff000002u, 0xff000003u, 0xff000004u};
    w.physics.material_textures.index.assign(w.materials.size() * 4, 0);
    // A material has four index words. The first is the offset of its texels, here 1 because entry
    // 0 is not part of the brick's texture; the next two are width and height.
    w.physics.material_textures.index[size_t(w.brick) * 4] = 1;
    w.physics.material_textures.index[size_t(w.brick) * 4 + 1] = 2;
    w.physics.material_textures.index[size_t(w.brick) * 4 + 2] = 2;
    w.fill(100, 201, 140, 201, w.rock);
    w.fill(101, 200, 106, 200, w.brick);
    w.dig(106, 200);
    ASSERT_EQ(w.live_bodies(), 1);
    const int slot = w.physics.table->record(w.bodies_of_all()[0]).owner;
    // Bricks 101 to 105 remain in the even row 200. 101 mod 2 = 1 picks the second texel of the
    // top row, 102 the first, and so on in turn.
    EXPECT_EQ(w.image_of(slot), (std::vector<uint32_t>{0xff000002u, 0xff000001u, 0xff000002u, 0xff000001u,
                                                       0xff000002u}));

    // A chunk of loose ground cut from the same cells takes the same texels, also left of the origin.
    w.fill(0, 200, 3, 200, w.brick);
    // Window column 0 is x -2, so the bricks in columns 0 to 3 lie at x -2 to 1. In C++ -1 % 2 is
    // -1, so the texel lookup needs a modulus that stays at 0 or 1.
    const LooseWindow window{w.cells.data(), -2, 0, &w.materials, w.records, &w.physics.material_textures};
    const Image picture{2, 1, {0xffffffffu, 0xffffffffu}};
    LooseGroundServices s;
    s.set_window_cell = [](int, uint32_t) {};
    const LooseChunk chunk = cut_loose_chunk(window, picture, -1, 200, 1e9, s);
    EXPECT_EQ(chunk.pixels, (std::vector<uint32_t>{0xff000001u, 0xff000002u}));
}

}  // namespace
}  // namespace kr
