/*
 * Gives cell-changing steps a painted window and one entity to work on, and collects their output
 * as edit records and fx calls. A test paints cells, adds components to the twin's entity, runs a
 * step with the context and then reads the vectors or the component's fields. The constructor
 * loads the materials and wires the context before it creates the entity, and every helper relies
 * on that entity being there. The context holds pointers to members, so the fixture must not be
 * copied or moved once built.
 */
#pragma once
// The fixture of the cell-changing effect steps: a small material table, a
// read-back window the test paints, an entity world with one twin entity and
// an effect context over them that records the fx events it is handed.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "gpu/edits_record.h"
#include "spells/effect_context.h"
#include "spells/effect_random.h"
#include "spells/projectile_twin.h"

namespace kr::test {

// The rows vary cell type, the liquid_sand and liquid_static flags and tags so that a step's
// choices can be told apart. Several tags are shared on purpose: [earth] covers soil, rock and
// vault, while [indestructible] is on vault alone. Sand also has a Graphics colour that differs
// from its wang_color.
inline constexpr const char* kCellStepMaterials = R"(<Materials>
  <CellData name="air" cell_type="none" />
  <CellData name="water" cell_type="liquid" tags="[liquid],[water]" wang_color="ff2040c0" />
  <CellData name="oil" cell_type="liquid" tags="[liquid],[oily]" wang_color="ff302010" />
  <CellData name="slime" cell_type="liquid" liquid_static="1" tags="[liquid]" wang_color="ff40c040" />
  <CellData name="sand" cell_type="liquid" liquid_sand="1" tags="[sand]" wang_color="ffd0b070">
    <Graphics color="ffc0a060" />
  </CellData>
  <CellData name="soil" cell_type="liquid" liquid_sand="1" liquid_static="1" tags="[earth],[soil]" wang_color="ff604020" />
  <CellData name="steam" cell_type="gas" tags="[gas]" wang_color="ffe0e0e0" />
  <CellData name="rock" cell_type="solid" tags="[earth],[static]" wang_color="ff808080" />
  <CellData name="vault" cell_type="solid" tags="[earth],[indestructible]" wang_color="ff202020" />
  <CellData name="moss" cell_type="solid" tags="[plant]" wang_color="ff30a030" />
</Materials>)";

// Holds only the arguments the tests compare; the callback drops a second float and two flags.
struct FxCall {
    double x, y, vx, vy;
    float life;
    uint32_t colour;
};

struct CellStepFixture {
    static constexpr int W = 1024, H = 576;

    MaterialTable materials;
    // One word per cell, row by row. No origin is set on the context here, and paint indexes
    // directly, so window and world coordinates are taken as the same.
    std::vector<uint32_t> window = std::vector<uint32_t>(size_t(W) * H, 0);
    std::vector<EditRecord> edits;
    std::vector<FxCall> fx;
    EffectIntRandom int_random;
    EntityRuntime world{nullptr, nullptr};
    EffectContext ctx;
    ProjectileTwin twin;

    CellStepFixture() {
        materials.load(kCellStepMaterials);
        ctx.world = &world;
        ctx.frame = 50;
        ctx.cells = window.data();
        ctx.materials = &materials;
        ctx.cell_edits = &edits;
        // The generator belongs to the fixture, so each test starts with a fresh one and does not
        // depend on the tests run before it.
        ctx.int_random = &int_random;
        ctx.push_fx_event = [this](double x, double y, double vx, double vy, float life, float, uint32_t colour, bool,
                                   bool) {
            fx.push_back({x, y, vx, vy, life, colour});
        };
        twin.entity = world.create_entity("twin");
        // Half coordinates put the entity in the middle of cell (200, 300), so a test can count
        // cells symmetrically around it.
        place(200.5, 300.5);
    }
    int material(const char* name) const { return materials.find(name)->index; }
    void place(double x, double y) {
        world.find_entity(twin.entity)->x = x;
        world.find_entity(twin.entity)->y = y;
    }
    // Writes y * W + x without a range check, so x must be 0 to 1023 and y 0 to 575, and the name
    // must be in the table.
    void paint(int x, int y, const char* name) { window[size_t(y) * W + size_t(x)] = uint32_t(material(name)); }
    void paint_box(int x, int y, int w, int h, const char* name) {
        // The far edges are excluded: x = 10 with w = 3 paints columns 10, 11 and 12, and a width
        // or height of zero paints nothing.
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx) paint(xx, yy, name);
    }
    int add(const char* type, std::map<std::string, std::string> fields) {
        return world.add_component(twin.entity, type, fields);
    }
    // Indexing the map inserts a missing field as an empty string, so a read can add the field to
    // the component and absent looks the same as empty.
    std::string field(int component, const char* name) { return world.find_component(component)->fields[name]; }
    const EntityRecord& entity() { return *world.find_entity(twin.entity); }
    // Fills the list up to n records.
    void fill_edits(size_t n) { edits.assign(n, EditRecord{0, 0, 0, 0, 0, 0, 0, 0}); }
};

}  // namespace kr::test
