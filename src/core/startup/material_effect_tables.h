#pragma once
// Per-material numbers the kernels and the body callbacks read as plain rows:
// how a cell explodes, which materials its fire makes, how its surface rubs and
// bounces (inside matTables from word 1024), and which material it becomes as
// a rigid body (host only).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kr {

class MaterialTable;

// Every exploding material shares this projectile type until the projectile
// system hands out a type per material explosion kind.
constexpr int kMaterialExplosionType = 0;

// Word offsets of the three rows inside matTables for n materials.
struct EffectTablesLayout {
    size_t n;
    size_t explosion(size_t m) const { return 1024 + 4 * m; }        // type + 1, power, create-cell chance, damage
    size_t fire(size_t m) const { return 1024 + 4 * n + 2 * m; }     // flame index + 1, smoke index + 1
    size_t surface(size_t m) const { return 1024 + 6 * n + 2 * m; }  // friction, restitution
};

// Writes the three rows of every material into mat_tables (the host copy of
// matTables, sized for the table's material count) as float words.
void build_material_effect_tables(const MaterialTable& table, std::vector<uint32_t>& mat_tables);

struct BodyMaterialTable {
    std::vector<int> target;             // material index as a rigid body, 0 when none
    std::vector<uint8_t> static_target;  // 1 when the target is a static solid
    bool any = false;                    // some material converts
};

BodyMaterialTable build_body_material_table(const MaterialTable& table);

}  // namespace kr
