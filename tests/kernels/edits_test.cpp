// Paint, explosions, cell edits and the terrain kernel's scroll, over whole
// ticks on lavapipe. Most set-ups are static solids, so movement leaves them
// where the edit put them.
#include <cmath>
#include <cstring>

#include "cell_world_fixture.h"
#include "gpu/cell_word.h"
#include "gpu/edits_record.h"

namespace kr::test {
namespace {

constexpr std::string_view kEditMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" wang_color="ff808080" />
  <CellData name="granite" cell_type="solid" durability="20" wang_color="ff505050" />
  <CellData name="brick" cell_type="solid" durability="5" wang_color="ffa04030" />
  <CellData name="vault" cell_type="solid" tags="[indestructible]" wang_color="ff202020" />
  <CellData name="moss" cell_type="solid" wang_color="ff30a030" />
  <CellData name="wood" cell_type="solid" burnable="1" fire_hp="200" wang_color="ff804020" />
  <CellData name="charge" cell_type="solid" wang_color="ffff2020"><ExplosionConfig cell_explosion_power="2" explosion_radius="8"/></CellData>
  <CellData name="sand" cell_type="liquid" liquid_sand="1" density="5" wang_color="ffd0b070" />
  <CellData name="slush" cell_type="liquid" density="2" cold_freezes_to_material="frost" wang_color="ff3060d0" />
  <CellData name="frost" cell_type="solid" wang_color="ffe0f0ff" />
  <CellData name="gold" cell_type="liquid" liquid_sand="1" density="9" wang_color="ffffd700" />
  <CellData name="gold_static" cell_type="solid" wang_color="ffffc000" />
  <CellData name="steam" cell_type="gas" density="0.5" wang_color="80e0e0e0" />
)";

CellWorld& edit_world() {
    static CellWorld w(kEditMaterials);
    return w;
}

void clear(CellWorld& w) { std::fill(w.cells.begin(), w.cells.end(), 0u); }

float mat(CellWorld& w, const char* name) { return float(w.material(name)); }

// Queues the records into the mapped edit buffer for the next tick.
void queue_edits(CellWorld& w, const std::vector<EditRecord>& records) {
    auto* base = static_cast<uint8_t*>(w.mapped.editsPtr);
    const uint32_t count = uint32_t(records.size());
    std::memcpy(base, &count, 4);
    std::memcpy(base + kEditsHeaderBytes, records.data(), records.size() * sizeof(EditRecord));
    w.inputs.edit_count = count;
}

// One tick with the queued records; the queue is consumed.
void tick_with(CellWorld& w, const std::vector<EditRecord>& records) {
    queue_edits(w, records);
    w.run_ticks(1);
    w.inputs.edit_count = 0;
    w.read_back();
}

uint32_t edits_count_word(CellWorld& w) {
    uint32_t c;
    std::memcpy(&c, w.mapped.editsPtr, 4);
    return c;
}

int count_in(const CellWorld& w, int x0, int y0, int x1, int y1, uint32_t m) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += w.material_at(x, y) == m;
    return n;
}

TEST(CellWorld, ExplosionClearsDiscThatFollowsItsRadius) {
    CellWorld& w = edit_world();
    clear(w);
    w.fill(40, 40, 500, 300, "rock");
    w.fill(440, 200, 4, 4, "granite");  // inside the big blast, too durable for it
    w.fill(0, 80, 20, 40, "rock");      // reached by a blast from past the window's left edge
    w.upload();
    struct Blast {
        float x, y, r;
    };
    const Blast blasts[] = {{120.5f, 120.5f, 8.0f}, {280.5f, 200.5f, 20.0f}, {440.5f, 220.5f, 40.0f}};
    std::vector<EditRecord> records;
    for (const Blast& b : blasts) records.push_back({b.x, b.y, b.r, 10.0f, 2.0f, -1.0f, 0.0f, 0.0f});
    records.push_back({-3.5f, 100.5f, 10.0f, 10.0f, 2.0f, -1.0f, 0.0f, 0.0f});
    tick_with(w, records);
    EXPECT_EQ(edits_count_word(w), 0u) << "the queue is reset after the edits pass";

    const uint32_t rock = uint32_t(w.material("rock"));
    const uint32_t granite = uint32_t(w.material("granite"));
    for (const Blast& b : blasts) {
        SCOPED_TRACE(b.r);
        int inside_left = 0, outside_gone = 0;
        for (int y = int(b.y - b.r - 6); y <= int(b.y + b.r + 6); ++y)
            for (int x = int(b.x - b.r - 6); x <= int(b.x + b.r + 6); ++x) {
                const float d = std::hypot(x + 0.5f - b.x, y + 0.5f - b.y);
                const uint32_t m = w.material_at(x, y);
                if (d < b.r - 1.0f && m == rock) ++inside_left;
                if (d > b.r + 1.5f && m != rock && m != granite) ++outside_gone;
            }
        EXPECT_EQ(outside_gone, 0) << "nothing beyond the radius is carved";
        if (b.r < 30.0f) {
            EXPECT_EQ(inside_left, 0) << "the whole disc is carved";
        }
    }
    EXPECT_EQ(w.material_at(5, 100), 0u) << "a blast centred outside the window carves into it";
    EXPECT_EQ(w.material_at(8, 100), rock);
    EXPECT_EQ(count_in(w, 440, 200, 443, 203, granite), 16) << "durability above the blast's limit stands";
    EXPECT_GT(count_in(w, 440, 182, 443, 199, rock), 40) << "the granite shields the rock behind it";
}

TEST(CellWorld, ExplosionSetsOffExplosiveCellsAndStopsAtItsEnergy) {
    CellWorld& w = edit_world();
    clear(w);
    w.fill(40, 40, 400, 200, "rock");
    // A charge just inside the rim of a small blast opens a hole of its own past the rim.
    w.cell(110, 100) = uint32_t(w.material("charge"));
    // So does one whose hole reaches the next tile of 32 x 32 cells (from x 608), which the blast does not.
    w.fill(560, 80, 80, 40, "rock");
    w.cell(606, 100) = uint32_t(w.material("charge"));
    w.upload();
    tick_with(w, {
                     {100.5f, 100.5f, 10.0f, 10.0f, 2.0f, -1.0f, 0.0f, 0.0f},
                     {596.5f, 100.5f, 10.0f, 10.0f, 2.0f, -1.0f, 0.0f, 0.0f},
                     // 350 energy pays for three cells of 100 hit points per ray
                     {300.5f, 100.5f, 20.0f, 10.0f, 2.0f, -1.0f, 350.0f, 0.0f},
                 });
    const uint32_t rock = uint32_t(w.material("rock"));
    EXPECT_NE(w.material_at(110, 100), uint32_t(w.material("charge")));
    EXPECT_NE(w.material_at(117, 100), rock) << "the set-off charge blasts its explosion radius of 8 cells";
    EXPECT_EQ(w.material_at(100, 86), rock) << "past the blast's radius, away from the charge, rock stays";
    EXPECT_EQ(w.material_at(612, 100), 0u) << "the set-off hole crosses into the next tile";
    EXPECT_EQ(w.material_at(616, 100), rock);
    EXPECT_NE(w.material_at(302, 100), rock);
    EXPECT_EQ(w.material_at(306, 100), rock) << "the rays run out of energy after three cells";
    EXPECT_EQ(count_in(w, 300 - 21, 79, 300 + 21, 121, 0), count_in(w, 296, 96, 304, 104, 0))
        << "no cell beyond four cells of the centre is carved";
}

TEST(CellWorld, PaintFillsTheBrushDisc) {
    CellWorld& w = edit_world();
    clear(w);
    w.fill(200, 200, 60, 60, "brick");
    w.upload();
    const struct {
        int x, y, r;
        const char* material;
    } strokes[] = {{230, 230, 12, "moss"}, {600, 100, 0, "rock"}, {210, 210, 5, "air"}};
    for (const auto& s : strokes) {
        w.pc.brush_x = s.x;
        w.pc.brush_y = s.y;
        w.pc.brush_r = s.r;
        w.pc.brush_mat = w.material(s.material);
        w.run_ticks(1);
    }
    w.pc.brush_mat = -1;
    w.read_back();
    const uint32_t brick = uint32_t(w.material("brick")), moss = uint32_t(w.material("moss"));
    int wrong = 0;
    for (int y = 190; y < 270; ++y)
        for (int x = 190; x < 270; ++x) {
            const bool erased = (x - 210) * (x - 210) + (y - 210) * (y - 210) <= 25;
            const bool mossy = (x - 230) * (x - 230) + (y - 230) * (y - 230) <= 144;
            const bool bricky = x >= 200 && x < 260 && y >= 200 && y < 260;
            const uint32_t want = erased ? 0u : mossy ? moss : bricky ? brick : 0u;
            wrong += w.material_at(x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(w.material_at(600, 100), uint32_t(w.material("rock"))) << "radius 0 paints the centre cell";
    EXPECT_EQ(w.material_at(601, 100), 0u);
}

TEST(CellWorld, EditModesDoWhatTheirRecordsSay) {
    CellWorld& w = edit_world();
    clear(w);
    const auto box = [&](int x, int y, int bw, int bh, const char* m) { w.fill(x, y, bw, bh, m); };
    box(40, 40, 40, 40, "brick");    // 0 carve by durability
    box(90, 40, 40, 40, "granite");  //   ... too durable
    box(200, 40, 40, 40, "rock");    // 4 take one cell
    box(300, 40, 40, 40, "moss");    // 5 eat, sparing one material
    box(340, 40, 20, 40, "vault");   //   ... and the indestructible
    box(400, 40, 60, 60, "moss");    // 6 convert rings
    box(540, 40, 40, 40, "moss");    // 9 eat an ellipse
    box(640, 40, 40, 40, "wood");    // 11 ignite
    box(740, 40, 40, 40, "slush");   // 12 freeze (the slush rests on rock)
    box(740, 80, 40, 4, "rock");
    box(45, 300, 20, 10, "sand");  // 13 dig out loose cells only
    box(40, 310, 30, 4, "rock");
    box(200, 300, 30, 20, "granite");  // 14 clear a box
    box(1000, 0, 1, 1, "rock");        // where the sea band's parameter record points
    w.upload();
    const std::vector<EditRecord> records = {
        {60.5f, 60.5f, 10.0f, 5.0f, 0, -1, 0, 0},
        {110.5f, 60.5f, 10.0f, 5.0f, 0, -1, 0, 0},
        {150.5f, 60.5f, 6.0f, 0, 1, mat(w, "moss"), 1.0f, 0},
        {220.5f, 60.5f, 0.6f, 0, 4, mat(w, "rock"), 0, 0},
        {221.5f, 60.5f, 0.6f, 0, 4, mat(w, "moss"), 0, 0},
        {340.5f, 60.5f, 15.0f, 2.0f, 5, mat(w, "brick"), 1.0f, 0},
        {430.5f, 70.5f, 5.0f, 10.0f, 6, mat(w, "moss"), mat(w, "brick"), 0},
        {560.5f, 60.5f, 12.0f, 4.0f, 9, mat(w, "moss"), 1.0f, 0},
        {640.5f, 60.5f, 3.0f, 0, 11, 0, 1.0f, 0},
        {760.5f, 60.5f, 4.0f, 0, 12, 0, 0, 0},
        {60.5f, 150.5f, 100.5f, 150.5f, 7, mat(w, "rock"), 0, 0},
        {45.0f, 300.0f, 64.0f, 313.0f, 13, 6000.0f, 0, 0},
        {205.0f, 305.0f, 214.0f, 309.0f, 14, 0, 0, 0},
        {300.0f, 200.0f, 20.0f, 2.0f, 8, mat(w, "rock"), 6.0f, 0},
        {1000.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0},  // the band's wave: flat, no holes
        {600.5f, 200.5f, 0.9f, 1.0f, 3, mat(w, "rock"), 1.0f, 0.0f},
    };
    tick_with(w, records);
    const auto at = [&](int x, int y) { return w.material_at(x, y); };
    const auto id = [&](const char* m) { return uint32_t(w.material(m)); };

    // 0: brick (durability 5) goes within the radius; granite (20) stays.
    EXPECT_EQ(count_in(w, 53, 53, 67, 67, id("brick")), 0);
    EXPECT_EQ(at(60, 75), id("brick"));
    EXPECT_EQ(count_in(w, 90, 40, 129, 79, id("granite")), 1600);
    // 1: fill the empty disc.
    EXPECT_EQ(at(150, 60), id("moss"));
    EXPECT_EQ(at(150, 66), id("moss"));
    EXPECT_EQ(at(150, 67), 0u);
    // 4: only the named material is taken, only the one cell.
    EXPECT_EQ(at(220, 60), 0u);
    EXPECT_EQ(at(221, 60), id("rock"));
    EXPECT_EQ(count_in(w, 200, 40, 239, 79, 0), 1);
    // 5: eats moss, spares the vault (indestructible flag) and nothing else.
    EXPECT_EQ(at(335, 60), 0u);
    EXPECT_EQ(at(345, 60), id("vault"));
    EXPECT_EQ(at(320, 60), id("moss"));
    // 6: the square rings 5 to 9 around (430, 70) turn to brick.
    EXPECT_EQ(at(430, 70), id("moss"));
    EXPECT_EQ(at(434, 70), id("moss"));
    EXPECT_EQ(at(435, 70), id("brick"));
    EXPECT_EQ(at(439, 79), id("brick"));
    EXPECT_EQ(at(440, 70), id("moss"));
    EXPECT_EQ(count_in(w, 400, 40, 459, 99, id("brick")), 19 * 19 - 9 * 9);
    // 9: an ellipse 12 wide and 4 high.
    EXPECT_EQ(at(571, 60), 0u);
    EXPECT_EQ(at(560, 63), 0u);
    EXPECT_EQ(at(560, 66), id("moss"));
    // 11: the wood at the edge of the disc burns, the wood beyond it does not.
    EXPECT_NE(w.cells[60 * 1024 + 640] & kCellBurning, 0u);
    EXPECT_EQ(w.cells[60 * 1024 + 650] & kCellBurning, 0u);
    // 12: slush of the disc freezes.
    EXPECT_EQ(at(760, 60), id("frost"));
    EXPECT_NE(at(770, 50), id("frost"));
    // 7: a rock line from (60, 150) to (100, 150).
    EXPECT_EQ(count_in(w, 55, 148, 105, 152, id("rock")), 41);
    EXPECT_EQ(count_in(w, 60, 150, 100, 150, id("rock")), 41);
    EXPECT_EQ(at(60, 151), 0u);
    // 13: the sand of the box is dug out, the rock floor stays.
    EXPECT_EQ(count_in(w, 45, 300, 64, 309, id("sand")), 0);
    EXPECT_EQ(count_in(w, 40, 310, 69, 313, id("rock")), 120);
    // 14: the box is cleared whatever it holds.
    EXPECT_EQ(count_in(w, 205, 305, 214, 309, 0), 50);
    EXPECT_EQ(count_in(w, 200, 300, 229, 319, id("granite")), 600 - 50);
    // 8: rows 2 to 5 of the band below (300, 200), 20 wide; its parameter record carves nothing.
    EXPECT_EQ(count_in(w, 300, 202, 319, 205, id("rock")), 80);
    EXPECT_EQ(count_in(w, 290, 190, 330, 215, id("rock")), 80);
    EXPECT_EQ(at(1000, 0), id("rock"));
    // 3: a liquid drop lands as one cell.
    EXPECT_EQ(at(600, 200), id("rock"));

    // 10: everything to gold, the static solids to static gold.
    const auto before = w.counts();
    tick_with(w, {{0, 0, 0, 0, 10, mat(w, "gold"), mat(w, "gold_static"), 0}});
    const auto after = w.counts();
    size_t loose = before.count(id("sand")) ? before.at(id("sand")) : 0;
    loose += before.count(id("slush")) ? before.at(id("slush")) : 0;
    EXPECT_EQ(after.count(id("gold")) ? after.at(id("gold")) : 0, loose);
    EXPECT_EQ(after.size(), 3u) << "air, gold and static gold are all that is left";
}

TEST(CellWorld, EditsReachResidentFarBlocks) {
    CellWorld& w = edit_world();
    clear(w);
    w.upload();
    // Blocks (20, 0) and (21, 0) of a map at the world origin, in slots 5 and 6, all rock.
    constexpr uint32_t kBlockWords = 64 * 64;
    const std::vector<uint32_t> rock_block(kBlockWords, uint32_t(w.material("rock")));
    w.g.upload(w.g.farCells, 5 * kBlockWords * 4, rock_block.data(), kBlockWords * 4);
    w.g.upload(w.g.farCells, 6 * kBlockWords * 4, rock_block.data(), kBlockWords * 4);
    auto* map = static_cast<uint32_t*>(w.mapped.farMapPtr);
    std::fill(map, map + 3080, 0u);
    map[2] = map[3] = 48;
    map[4 + 20] = 6;
    map[4 + 21] = 7;
    w.inputs.far_jobs = w.inputs.far_resident = true;
    tick_with(w, {
                     {1290.0f, 10.0f, 1299.0f, 19.0f, 14, 0, 0, 0},
                     {1320.5f, 40.5f, 5.0f, 10.0f, 2, -1, 0, 0},
                 });
    w.inputs.far_jobs = w.inputs.far_resident = false;
    std::vector<uint32_t> far(2 * kBlockWords);
    w.g.copy_now(w.g.farCells, 5 * kBlockWords * 4, w.g.cellsRead, 0, far.size() * 4);
    std::memcpy(far.data(), w.mapped.cellsReadPtr, far.size() * 4);
    int cleared = 0, carved = 0, other = 0;
    for (uint32_t i = 0; i < 2 * kBlockWords; ++i) {
        const int x = 1280 + int(i / kBlockWords) * 64 + int(i % 64), y = int(i % kBlockWords) / 64;
        const bool in_box = x >= 1290 && x <= 1299 && y >= 10 && y <= 19;
        const bool in_disc = std::hypot(x + 0.5 - 1320.5, y + 0.5 - 40.5) <= 5.0;
        const bool empty = (far[i] & 0xFFFF) == 0;
        cleared += in_box && empty;
        carved += in_disc && empty;
        other += !in_box && !in_disc && empty;
    }
    EXPECT_EQ(cleared, 100);
    EXPECT_EQ(carved, 81);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(map[2308 + 5], 1u) << "the changed block asks for its read-back";
    EXPECT_EQ(map[2308 + 6], 0u) << "the untouched block does not";
}

TEST(CellWorld, ScrollKeepsTheOverlapCellExact) {
    CellWorld& w = edit_world();
    const int shifts[][2] = {{-3, 2}, {17, -9}, {0, 5}};
    for (const auto& s : shifts) {
        SCOPED_TRACE(std::to_string(s[0]) + "," + std::to_string(s[1]));
        clear(w);
        w.fill_random(0, 0, CellWorld::W, CellWorld::H, {"rock", "brick", "granite", "moss"}, 11);
        for (size_t i = 0; i < w.cells.size(); ++i) w.cells[i] |= uint32_t(i * 2654435761u) & 0xFF0000u;  // every shade
        const std::vector<uint32_t> old = w.cells;
        w.upload();
        w.pc.shift_x = s[0];
        w.pc.shift_y = s[1];
        w.run_ticks(1);
        w.pc.shift_x = w.pc.shift_y = 0;
        w.read_back();
        int wrong = 0;
        for (int y = 0; y < CellWorld::H; ++y)
            for (int x = 0; x < CellWorld::W; ++x) {
                const int fx = x + s[0], fy = y + s[1];
                // Cells coming into view belong to world generation.
                if (fx < 0 || fy < 0 || fx >= CellWorld::W || fy >= CellWorld::H) continue;
                wrong += w.cells[size_t(y) * CellWorld::W + x] != old[size_t(fy) * CellWorld::W + fx];
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(w.frame.strip.pending);
    }
}

}  // namespace
}  // namespace kr::test
