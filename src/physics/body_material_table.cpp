/*
 * Resolves the conversion names once into arrays indexed like the material table; an absent, empty
 * or unknown name leaves 0 in both.
 */
#include "physics/body_material_table.h"

#include "data/material_table.h"

namespace kr {

BodyMaterialTable build_body_material_table(const MaterialTable& table) {
    BodyMaterialTable out;
    out.target.assign(table.size(), 0);
    out.static_target.assign(table.size(), 0);
    for (size_t i = 0; i < table.size(); ++i) {
        auto it = table.materials[i].props.find("convert_to_box2d_material");
        if (it == table.materials[i].props.end() || it->second.empty()) continue;
        const MaterialDef* target = table.find(it->second);
        if (!target) continue;
        out.target[i] = target->index;
        // Read from the target's properties, not from those of the converting material.
        out.static_target[i] = target->prop_int("solid_static_type", 0) > 0 ? 1 : 0;
        out.any = true;
    }
    return out;
}

}  // namespace kr
