/*
 * Derives one physics record per material, in table order, so that a material's position also
 * finds its record.
 */
#include "core/startup/material_phys_table.h"

#include "data/material_table.h"

namespace kr {

std::vector<phys::MaterialPhys> material_phys_table(const MaterialTable& materials) {
    std::vector<phys::MaterialPhys> table;
    table.reserve(materials.size());
    for (const MaterialDef& m : materials.materials) {
        const LiquidGasProps flow = read_liquid_gas_props(m);
        const bool liquid = m.cell_type == kCellLiquid;
        phys::MaterialPhys p;
        // Static cells collide whatever their type, except the none type; liquids collide when
        // they are sand-like.
        p.collides = (m.cell_type != kCellNone && flow.is_static) || (liquid && flow.liquid_sand);
        // Static sand-like material collides but is not powder.
        p.powder = liquid && flow.liquid_sand && !flow.is_static;
        p.liquid = liquid && !flow.liquid_sand;
        // The defaults match those of the surface rows in build_material_effect_tables; change
        // them together.
        p.friction = m.prop_float("solid_friction", 0.3f);
        p.restitution = m.prop_float("solid_restitution", 0.2f);
        p.never_collider = m.prop_int("liquid_sand_never_box2d", 0) != 0;
        p.sticks_to_ceiling = m.prop_int("liquid_sticks_to_ceiling", 0) != 0;
        table.push_back(p);
    }
    return table;
}

}  // namespace kr
