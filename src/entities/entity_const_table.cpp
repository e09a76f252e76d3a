/*
 * Maps each material's kind bits to a 4-bit entity class and packs the classes into the words of
 * entConst. Kinds without a case become kEntClassFree, and so do entries past the last material,
 * since the words start at 0.
 */
#include "entities/entity_const_table.h"

#include <stdexcept>
#include <string>

#include "data/material_gpu.h"
#include "data/material_table.h"

namespace kr {

namespace {
// The kind bits of a material's flag word (kKindMask of the kernels).
constexpr uint32_t kKindBits = 0x3F;
}  // namespace

EntMaterialClass ent_material_class(uint32_t material_flag_word) {
    switch (material_flag_word & kKindBits) {
    case kMatKindStatic: return kEntClassSolid;
    case kMatKindSandLiquid: return kEntClassPowder;
    case kMatKindLiquid: return kEntClassLiquid;
    case kMatKindGas: return kEntClassGas;
    case kMatKindFire: return kEntClassFire;
    default: return kEntClassFree;
    }
}

std::vector<uint32_t> build_entity_const_table(const MaterialTable& table) {
    if (table.size() > kEntConstMaxMaterials)
        throw std::length_error("entConst: " + std::to_string(table.size()) + " materials, at most " +
                                std::to_string(kEntConstMaxMaterials));
    std::vector<uint32_t> words(kEntConstWords, 0);
    for (size_t m = 0; m < table.size(); ++m) {
        const uint32_t c = ent_material_class(material_flag_word(table.materials[m]));
        // The OR relies on the words starting at 0 and on classes fitting in 4 bits. Material 10
        // goes to word 1, 8 bits up.
        words[kEntConstMaterialClasses + m / kEntClassesPerWord] |= c << (m % kEntClassesPerWord * 4);
    }
    return words;
}

}  // namespace kr
