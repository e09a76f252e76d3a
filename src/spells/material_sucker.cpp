// The MaterialSuckerComponent step: a row drawn once per pass, then one
// attempt per cell to suck, each at a drawn column of the area around the
// projectile; a qualifying cell is taken and counted into the inventory.
#include <string>
#include <vector>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/material_inventory.h"
#include "spells/effect_cells.h"
#include "spells/effect_random.h"
#include "spells/material_list.h"
#include "spells/material_sucker.h"

namespace kr {

namespace {

// 0 stands for no inventory; cells are then still taken and added to mAmountUsed, but no counts
// are written.
int first_inventory(EntityRuntime& world, int entity) {
    const std::vector<int> ids = world.get_components(entity, "MaterialInventoryComponent", "", true);
    return ids.empty() ? 0 : ids.front();
}

// (r0 + i) mod s in [0, s).
int row_offset(int r0, int i, int s) {
    // The remainder keeps the sign of the dividend, so a negative one is lifted by s: r0 = -7, i =
    // 0 and s = 20 give -7, then 13. 64 bits keep r0 + i from overflowing.
    const int64_t m = (int64_t(r0) + i) % s;
    return int(m < 0 ? m + s : m);
}

void run_sucker(EffectContext& ctx, ComponentRecord& c, const EntityRecord& entity, int inventory,
                MaterialCounts& counts) {
    FieldMap& f = c.fields;
    const double barrel = field_number_or(f, "barrel_size", 50);
    const int per_pass = field_whole_or(f, "num_cells_sucked_per_frame", 1);
    const SuckerSelection selection{field_whole_or(f, "material_type", 0),
                                    field_whole_or(f, "suck_static_materials", 0) != 0,
                                    tag_without_brackets(f["suck_tag"])};
    const int min_x = field_whole_or(f, "randomized_position.min_x", 0);
    const int max_x = field_whole_or(f, "randomized_position.max_x", 0);
    const int min_y = field_whole_or(f, "randomized_position.min_y", 0);
    const int max_y = field_whole_or(f, "randomized_position.max_y", 0);
    int used = field_whole_or(f, "mAmountUsed", 0);
    EffectIntRandom& random = *ctx.int_random;
    // One draw per pass fixes the starting row; the attempts then step down row by row and wrap,
    // while the column is drawn anew for each.
    const int r0 = effect_rand_int(random, min_y, max_y);
    const int64_t height = int64_t(max_y) - min_y;
    // At least 1, because row_offset divides by it. The row at max_y is left out: min_y 0 and
    // max_y 4 give offsets 0 to 3.
    const int s = height > 1 ? int(height) : 1;
    const int ex = truncate_to_int(entity.x), ey = truncate_to_int(entity.y);
    // An attempt that finds nothing suitable still uses up one of the per_pass tries. The count
    // carries on from earlier passes, so barrel_size limits the running total.
    for (int i = 0; i < per_pass && used < barrel; ++i) {
        const int x = effect_rand_int(random, min_x, max_x) + ex;
        const int y = ey + min_y + row_offset(r0, i, s);
        const int m = effect_cell_material(ctx, x, y);
        // Material 0 and indices beyond the table are passed over before the table is indexed.
        if (m == 0 || !ctx.materials || size_t(m) >= ctx.materials->size()) continue;
        const MaterialDef& material = ctx.materials->materials[size_t(m)];
        if (!sucker_takes(selection, material)) continue;
        // Counted only when taken: a record the full list drops would leave the cell and double its material.
        if (!append_effect_edit(ctx, {x + 0.5f, y + 0.5f, 0.6f, 0, 4, float(m), 0, 0}, kEffectEditCap)) continue;
        add_material_count(counts, material.name, 1);
        ++used;
    }
    if (inventory) write_material_counts(*ctx.world, inventory, counts);
    f["mAmountUsed"] = std::to_string(used);
}

}  // namespace

bool sucker_takes(const SuckerSelection& selection, const MaterialDef& material) {
    const LiquidGasProps props = read_liquid_gas_props(material);
    bool kind = false;
    if (selection.material_type == 0)
        kind = material.cell_type == kCellLiquid && !props.liquid_sand;
    else if (selection.material_type == 1)
        kind = props.liquid_sand;
    else
        kind = material.cell_type == kCellGas;
    // The static flag must match exactly, so a sucker set to static materials leaves the others.
    return kind && props.is_static == selection.static_materials &&
           (selection.tag.empty() || material.has_tag(selection.tag));
}

void update_material_sucker_components(EffectContext& ctx, ProjectileTwin&, const EntityRecord& entity) {
    if (!ctx.world || !ctx.int_random) return;
    EntityRuntime& world = *ctx.world;
    const std::vector<int> suckers = world.get_components(entity.id, "MaterialSuckerComponent", "", true);
    if (suckers.empty()) return;
    for (const int id : suckers) {
        ComponentRecord* c = world.find_component(id);
        if (!c) continue;
        const int inventory = first_inventory(world, entity.id);
        MaterialCounts counts;
        // Read anew for each sucker, so a second one builds on the counts the first has written
        // instead of overwriting them.
        if (inventory) counts = read_material_counts(world, inventory);
        run_sucker(ctx, *c, entity, inventory, counts);
    }
}

}  // namespace kr
