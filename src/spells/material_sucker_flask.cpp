// A flask sucking liquid cells around its mouth: the square around the point
// is visited from a random cell on, and liquid cells that are neither powder
// nor static are taken until the flask's share for the tick is reached.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "data/material_gpu.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/material_inventory.h"
#include "entities/material_inventory_summary.h"
#include "lua/random_unit.h"
#include "spells/effect_cells.h"
#include "spells/material_sucker.h"

namespace kr {

namespace {

// A flask sucker's field by atof when the flask's first MaterialSuckerComponent holds it, else the default.
double flask_field(EntityRuntime& world, int flask, const char* name, double def) {
    const std::vector<int> ids = world.get_components(flask, "MaterialSuckerComponent", "", true);
    const ComponentRecord* c = ids.empty() ? nullptr : world.find_component(ids.front());
    if (!c) return def;
    const auto it = c->fields.find(name);
    return it == c->fields.end() ? def : std::atof(it->second.c_str());
}

bool flask_takes(const FlaskSuckerWorld& w, int material) {
    const size_t flag_word = size_t(material) * kMaterialRecordWords + 1;
    // Word 1 of the material's record holds the flags; an index whose flag word lies outside the
    // uploaded span is refused, not read.
    if (material == 0 || flag_word >= w.material_records.size()) return false;
    const uint32_t flags = w.material_records[flag_word];
    // The powder bit is what the sand-liquid kind has beyond the liquid kind, so the test below
    // needs the liquid bit set and this one clear.
    constexpr uint32_t kPowderBit = kMatKindSandLiquid & ~kMatKindLiquid;
    return (flags & kMatKindLiquid) != 0 && (flags & kPowderBit) == 0;
}

}  // namespace

void update_material_sucker(FlaskSuckerWorld& w, int flask, double x, double y, int radius) {
    std::string main_material;
    double total = 0;
    const int inventory = material_inventory_summary(w.world, flask, main_material, total);
    if (!inventory || !w.cells) return;
    const double barrel = flask_field(w.world, flask, "barrel_size", 1000);
    // Negated so that a NaN from the barrel_size text stops here too.
    if (!(total < barrel)) return;
    // The smaller of free room and rate, cut to whole cells: barrel 1000, total 997 and rate 5
    // give 3, while a room of 0.5 gives 0 and nothing is taken.
    const int share = int(std::min(barrel - total, flask_field(w.world, flask, "num_cells_sucked_per_frame", 5)));
    if (share <= 0 || radius < 0) return;
    const int64_t side = 2 * int64_t(radius) + 1, cells = side * side;
    // The random start varies which cells are tried first; k then steps through the square,
    // wrapping by the remainder, so no cell is visited twice.
    const int64_t start = int64_t(random_unit(w.rng) * double(cells));
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    std::map<int, int> taken;  // material index -> cells
    int count = 0;
    for (int64_t k = 0; k < cells && count < share; ++k) {
        const int64_t at = (start + k) % cells;
        // The position counts row by row: with radius 1 the side is 3, and at = 5 is column 2, row
        // 1, so the cell (cx + 1, cy).
        const int wx = cx + int(at % side) - radius, wy = cy + int(at / side) - radius;
        const int64_t lx = int64_t(wx) - w.window_x, ly = int64_t(wy) - w.window_y;
        if (lx < 0 || ly < 0 || lx >= kEffectWindowWidth || ly >= kEffectWindowHeight) continue;
        const uint32_t index = uint32_t(ly * kEffectWindowWidth + lx);
        const int material = int(w.cells[index] & 0xFFFFu);
        // The read-back is not altered by a take, so claimed is what stops the same cell from
        // being taken again this frame.
        if (w.claimed.contains(index) || !flask_takes(w, material)) continue;
        // With the list full the search ends, but the cells taken so far are still counted below.
        if (w.edits.size() >= kFlaskEditCap) break;
        ++taken[material];
        w.edits.push_back({wx + 0.5f, wy + 0.5f, 0.6f, 0, 4, float(material), 1.0f, 0});
        w.claimed.insert(index);
        ++count;
    }
    if (count == 0) return;
    MaterialCounts counts = read_material_counts(w.world, inventory);
    for (const auto& [material, cells_of] : taken)
        if (size_t(material) < w.materials.size())
            add_material_count(counts, w.materials.materials[size_t(material)].name, cells_of);
    write_material_counts(w.world, inventory, counts);
    if (w.debug) std::printf("flask %d sucked %d: %.0f%c", flask, count, count + total, '\n');
}

}  // namespace kr
