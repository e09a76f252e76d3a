// The effect steps' cell-edit records through the edits kernel on lavapipe:
// each test paints the window, runs a step over an effect context that reads
// the painted cells, and applies the records the step appended in one tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cell_world_fixture.h"
#include "data/material_gpu.h"
#include "entities/entity_runtime.h"
#include "spells/black_hole.h"
#include "spells/cell_eater.h"
#include "spells/effect_context.h"
#include "spells/effect_random.h"
#include "spells/laser_emitters.h"
#include "spells/magic_convert.h"
#include "spells/projectile_twin.h"
#include "spells/sea_spawner.h"

namespace kr::test {
namespace {

constexpr std::string_view kEffectEditMaterials = R"(
  <CellData name="air" />
  <CellData name="water" cell_type="liquid" density="2" wang_color="ff2040c0" />
  <CellData name="sand" cell_type="liquid" liquid_sand="1" density="5" wang_color="ffd0b070" />
  <CellData name="rock" cell_type="solid" tags="[earth]" wang_color="ff808080" />
  <CellData name="soil" cell_type="solid" tags="[earth],[soil]" wang_color="ff604020" />
  <CellData name="vault" cell_type="solid" tags="[indestructible]" wang_color="ff202020" />
  <CellData name="moss" cell_type="solid" tags="[plant]" wang_color="ff30a030" />
  <CellData name="brick" cell_type="solid" durability="5" wang_color="ffa04030" />
  <CellData name="granite" cell_type="solid" durability="20" wang_color="ff505050" />
)";

// The window and kernels of the whole test program.
CellWorld& edit_world() {
    static CellWorld w(kEffectEditMaterials);
    return w;
}

// A cleared window, an entity world with one twin entity at (x, y), and an effect context over the window's
// host copy (origin 0, 0) that collects the records of the steps it runs.
struct EffectEditsRun {
    CellWorld& w = edit_world();
    EntityRuntime world{nullptr, nullptr};
    std::vector<EditRecord> edits;
    EffectIntRandom int_random;
    MaterialTagBits tag_bits;  // a run's own tag bits, their masks uploaded into matTables
    EffectContext ctx;
    ProjectileTwin twin;

    EffectEditsRun(double x, double y) {
        std::fill(w.cells.begin(), w.cells.end(), 0u);
        ctx.world = &world;
        ctx.cells = w.cells.data();
        ctx.materials = &w.table;
        ctx.cell_edits = &edits;
        ctx.int_random = &int_random;
        tag_bits.attach(&w.table, [this](size_t word, std::span<const uint32_t> masks) {
            w.g.upload(w.g.matTables, word * 4, masks.data(), masks.size_bytes());
        });
        ctx.material_tag_bit = [this](const std::string& tag) { return tag_bits.bit(tag); };
        twin.entity = world.create_entity("twin");
        world.find_entity(twin.entity)->x = x;
        world.find_entity(twin.entity)->y = y;
    }
    ~EffectEditsRun() {
        // Later runs start from masks of their own.
        const std::vector<uint32_t> zero(w.table.size(), 0);
        w.g.upload(w.g.matTables, MatTablesLayout{w.table.size()}.tag_masks() * 4, zero.data(), zero.size() * 4);
    }
    int add(const char* type, const std::map<std::string, std::string>& fields) {
        return world.add_component(twin.entity, type, fields);
    }
    const EntityRecord& entity() { return *world.find_entity(twin.entity); }
    uint32_t id(const char* name) const { return uint32_t(w.material(name)); }
    // The records appended so far, in one tick of the edits kernel; the list is emptied.
    void apply() {
        auto* base = static_cast<uint8_t*>(w.mapped.editsPtr);
        const uint32_t count = uint32_t(edits.size());
        std::memcpy(base, &count, 4);
        if (!edits.empty()) std::memcpy(base + kEditsHeaderBytes, edits.data(), edits.size() * sizeof(EditRecord));
        w.inputs.edit_count = count;
        w.run_ticks(1);
        w.inputs.edit_count = 0;
        w.read_back();
        edits.clear();
    }
    int count(int x0, int y0, int x1, int y1, const char* name) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += w.material_at(x, y) == id(name);
        return n;
    }
};

TEST(EffectEdits, ASeaSpawnerFillsItsBoxBandByBand) {
    EffectEditsRun run(300.5, 200.5);
    // The box is 284 .. 315 x 194 .. 205; a rock tub holds its water.
    run.w.fill(283, 193, 34, 14, "rock");
    run.w.fill(284, 193, 32, 13, "air");
    run.w.upload();
    run.add("MaterialSeaSpawnerComponent", {{"material", "water"},
                                            {"size.x", "32"},
                                            {"size.y", "12"},
                                            {"speed", "4"},
                                            {"sine_amplitude", "0"},
                                            {"noise_threshold", "0"}});
    // Band by band: rows 0 .. 4, 5 .. 9, 10 .. 11, each a band record and its parameter record; a fourth pass
    // has nothing left. All three go through the kernel in one tick, so no band falls into an unfilled one.
    for (int pass = 0; pass < 4; ++pass) update_sea_spawners(run.ctx, run.twin, run.entity());
    ASSERT_EQ(run.edits.size(), 6u);
    for (size_t band = 0; band < 3; ++band) {
        EXPECT_EQ(run.edits[band * 2].mode, 8.0f);
        EXPECT_EQ(run.edits[band * 2].mode_a, float(band * 5));
        EXPECT_EQ(run.edits[band * 2].rate, float(std::min<size_t>(band * 5 + 5, 12)));
    }
    run.apply();
    EXPECT_EQ(run.count(284, 194, 315, 205, "water"), 12 * 32);
    EXPECT_EQ(run.count(0, 0, 1023, 575, "water"), 12 * 32) << "nothing outside the box";
}

TEST(EffectEdits, AConverterTurnsItsRingsOfTaggedMaterials) {
    EffectEditsRun run(400.5, 300.5);
    run.w.fill(380, 280, 40, 40, "rock");
    run.w.fill(400, 302, 3, 2, "moss");  // not earth: kept
    run.w.fill(394, 294, 2, 2, "soil");  // earth too
    run.w.upload();
    run.add("MagicConvertMaterialComponent",
            {{"radius", "7"}, {"steps_per_frame", "3"}, {"from_material_tag", "[earth]"}, {"to_material", "sand"}});
    update_magic_conversion(run.ctx, run.twin, run.entity());  // rings 0 .. 2: 398 .. 402 x 298 .. 302
    run.apply();
    EXPECT_EQ(run.count(380, 280, 419, 319, "sand"), 25 - 3);
    EXPECT_EQ(run.w.material_at(402, 302), run.id("moss"));
    update_magic_conversion(run.ctx, run.twin, run.entity());  // 3 .. 5
    update_magic_conversion(run.ctx, run.twin, run.entity());  // 6 .. 7, the last: 393 .. 407 x 293 .. 307 in all
    update_magic_conversion(run.ctx, run.twin, run.entity());  // done: no records
    run.apply();
    EXPECT_EQ(run.count(393, 293, 407, 307, "sand"), 225 - 6);
    EXPECT_EQ(run.count(380, 280, 419, 319, "sand"), 225 - 6);
    EXPECT_EQ(run.count(400, 302, 402, 303, "moss"), 6);
    EXPECT_EQ(run.count(380, 280, 419, 319, "soil"), 0);
    EXPECT_EQ(run.count(380, 280, 419, 319, "rock"), 1600 - 225);
}

TEST(EffectEdits, ACellEaterSparesItsIgnoredMaterialAndTaggedCells) {
    EffectEditsRun run(500.5, 300.5);
    run.w.fill(480, 280, 40, 40, "moss");
    run.w.fill(496, 296, 2, 9, "rock");
    run.w.fill(503, 296, 2, 9, "soil");
    run.w.upload();
    run.add("CellEaterComponent", {{"radius", "6"}, {"ignored_material", "rock"}, {"ignored_material_tag", "[soil]"}});
    update_cell_eaters(run.ctx, run.twin, run.entity());
    run.apply();
    int moss_in_disc = 0, air_in_disc = 0;
    for (int y = 290; y <= 311; ++y)
        for (int x = 490; x <= 511; ++x) {
            const double dx = x + 0.5 - 500.5, dy = y + 0.5 - 300.5;
            if (dx * dx + dy * dy > 36) continue;
            moss_in_disc += run.w.material_at(x, y) == run.id("moss");
            air_in_disc += run.w.material_at(x, y) == 0;
        }
    EXPECT_EQ(moss_in_disc, 0);
    EXPECT_GT(air_in_disc, 60);
    EXPECT_EQ(run.count(496, 296, 497, 304, "rock"), 18);
    EXPECT_EQ(run.count(503, 296, 504, 304, "soil"), 18);
    EXPECT_EQ(run.w.material_at(507, 300), run.id("moss"));
}

TEST(EffectEdits, ABlackHoleEatsTheCellsItFound) {
    EffectEditsRun run(600.5, 300.5);
    run.w.fill(580, 280, 41, 41, "rock");
    run.w.cell(600, 300) = 0;
    run.w.upload();
    run.add("BlackHoleComponent", {{"damage_probability", "0"}});
    update_black_holes(run.ctx, run.twin, run.entity());
    std::set<std::pair<int, int>> eaten;
    for (const EditRecord& e : run.edits) eaten.emplace(int(e.x), int(e.y));
    run.apply();
    EXPECT_EQ(run.count(580, 280, 620, 320, "rock"), 41 * 41 - 1 - int(eaten.size()));
    for (const auto& [x, y] : eaten) EXPECT_EQ(run.w.material_at(x, y), 0u) << x << "," << y;
}

TEST(EffectEdits, ALaserCutsTheCellItStopsAtOnlyWhenStrongEnough) {
    struct Case {
        const char* wall;
        const char* max_durability;  // K, truncated
        bool cut;
    };
    for (const Case c : {Case{"brick", "5", true}, Case{"brick", "4.9", false}, Case{"granite", "19", false},
                         Case{"granite", "20.5", true}}) {
        EffectEditsRun run(300.5, 100.5);
        run.w.fill(310, 94, 4, 13, c.wall);
        run.w.upload();
        run.add("LaserEmitterComponent", {{"laser.max_length", "40"},
                                          {"laser.max_cell_durability_to_destroy", c.max_durability},
                                          {"laser.damage_to_cells", "100"},
                                          {"laser.beam_radius", "2"}});
        update_laser_emitters(run.ctx, run.twin, run.entity());
        EXPECT_EQ(run.edits.size(), c.cut ? 2u : 0u) << c.wall << " K " << c.max_durability;
        run.apply();
        // The wall's front cell on the beam, and with the beam radius the cells around it, are cut.
        EXPECT_EQ(run.w.material_at(310, 100), c.cut ? run.id("air") : run.id(c.wall));
        const int left = run.count(310, 94, 313, 106, c.wall);
        if (c.cut) {
            EXPECT_LT(left, 52 - 4);
            EXPECT_EQ(run.count(310, 94, 313, 95, c.wall), 8) << "beyond the beam radius";
        } else {
            EXPECT_EQ(left, 52);
        }
    }
}

}  // namespace
}  // namespace kr::test
