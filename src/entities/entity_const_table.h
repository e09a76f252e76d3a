#pragma once
// entConst (binding 25): the constants the entity kernels read, built once at
// start-up. kernels/include/entity_const_table.glsl holds the same numbers.
//
// Words from kEntConstMaterialClasses: the entity class of every material,
// 4 bits each, 8 materials per word (material m in word m / 8, bits
// (m % 8) x 4 up). The class says how a material meets an entity's box.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kr {

class MaterialTable;

inline constexpr size_t kEntConstWords = 6144;
inline constexpr size_t kEntConstMaterialClasses = 0;
inline constexpr size_t kEntClassesPerWord = 8;
inline constexpr size_t kEntConstMaxMaterials = (kEntConstWords - kEntConstMaterialClasses) * kEntClassesPerWord;

enum EntMaterialClass : uint32_t {
    kEntClassFree = 0,    // nothing: boxes pass, displaced cells may go here
    kEntClassSolid = 1,   // static: boxes collide
    kEntClassPowder = 2,  // sand-like: boxes collide; displaced out of a box that moved into it
    kEntClassLiquid = 3,  // boxes pass and float; displaced
    kEntClassGas = 4,     // boxes pass; displaced
    kEntClassFire = 5,    // boxes pass; stays where it burns
};

// The class of one material, from the kind of its GPU record.
EntMaterialClass ent_material_class(uint32_t material_flag_word);

// The kEntConstWords words of entConst. Throws std::length_error when the
// table holds more than kEntConstMaxMaterials materials.
std::vector<uint32_t> build_entity_const_table(const MaterialTable& table);

}  // namespace kr
