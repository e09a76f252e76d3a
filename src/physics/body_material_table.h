#pragma once
// Which material a cell of the world becomes as a rigid body when it comes
// loose: the material its convert_to_box2d_material names, and whether that
// body material is a static solid, whose loose cells the ground holds.
#include <cstdint>
#include <vector>

namespace kr {

class MaterialTable;

struct BodyMaterialTable {
    std::vector<int> target;             // per material: its material as a rigid body, 0 when none
    std::vector<uint8_t> static_target;  // per material: 1 when its target is a static solid
    bool any = false;                    // some material converts
};

BodyMaterialTable build_body_material_table(const MaterialTable& table);

}  // namespace kr
