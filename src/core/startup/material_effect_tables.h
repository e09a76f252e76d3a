#pragma once
// Per-material numbers the kernels read as plain rows: how a cell explodes,
// which materials its fire makes, how its surface rubs and bounces (inside
// matTables from word 1024).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "spells/projectile_kind.h"

namespace kr {

class MaterialTable;
class ProjectileSystem;
class SpriteCache;

// Word offsets of the three rows inside matTables for n materials.
struct EffectTablesLayout {
    size_t n;
    size_t explosion(size_t m) const { return 1024 + 4 * m; }        // type + 1, power, create-cell chance, damage
    size_t fire(size_t m) const { return 1024 + 4 * n + 2 * m; }     // flame index + 1, smoke index + 1
    size_t surface(size_t m) const { return 1024 + 6 * n + 2 * m; }  // friction, restitution
};

// Writes the three rows of every material into mat_tables (the host copy of
// matTables, sized for the table's material count) as float words. Each
// material with "explosion." properties gets an explosion-only kind, appended
// to explosion_kinds (which must outlive the projectile system: its types are
// keyed by the kind's address) and registered as a projectile type, whose
// index + 1 leads its explosion row. A material left without a type, when the
// type table is full, keeps a zero row and adds no kind.
void build_material_effect_tables(const MaterialTable& table, SpriteCache& sprites, ProjectileSystem& projectiles,
                                  std::deque<ProjectileKind>& explosion_kinds, std::vector<uint32_t>& mat_tables);

}  // namespace kr
