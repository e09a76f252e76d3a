#pragma once
// The materials as the kernels read them: 12-word records, the texel array of the
// material textures, and the material regions of the shared word table matTables.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/fnv_hash.h"

namespace kr {

class MaterialTable;
class Wak;
struct MaterialDef;

constexpr size_t kMaterialRecordWords = 12;
constexpr size_t kMaterialRecordTailWords = 8;
// The kernels read the records (not the tail) from a uniform buffer of 64 KiB,
// 48 bytes each: a table of more materials cannot start.
constexpr size_t kMaterialRecordBytes = kMaterialRecordWords * 4;
constexpr size_t kMaterialUniformBytes = 65536;
constexpr size_t kMaterialUniformRecords = kMaterialUniformBytes / kMaterialRecordBytes;  // 1,365

// Kinds of the flag word (word 1); exactly one is set.
constexpr uint32_t kMatKindStatic = 0x01;
constexpr uint32_t kMatKindLiquid = 0x02;
constexpr uint32_t kMatKindGas = 0x04;
constexpr uint32_t kMatKindSandLiquid = 0x0A;
constexpr uint32_t kMatKindNone = 0x10;
constexpr uint32_t kMatKindFire = 0x20;
constexpr uint32_t kMatFlagSlime = 0x40;
constexpr uint32_t kMatFlagLiquidType = 0x80;
constexpr uint32_t kMatFlagSand = 0x100;
constexpr uint32_t kMatFlagStains = 0x200;
constexpr uint32_t kMatFlagIndestructible = 0x400;
constexpr uint32_t kMatFlagNotStainable = 0x800;

// Word offsets of the material regions of matTables for n materials.
struct MatTablesLayout {
    size_t n;
    size_t tag_masks() const { return 8 * n + 1024; }
    size_t fire_palette() const { return 9 * n + 1024; }       // 8 x 6
    size_t fire_glow_palette() const { return 9 * n + 1072; }  // 8 x 6
    size_t lava_palette() const { return 9 * n + 1120; }       // 6 x 6
    size_t fire_color_index() const { return 9 * n + 1156; }
    size_t fog_holes() const { return 10 * n + 9350; }        // count + 64 x 6 floats
    size_t fog_radii() const { return 10 * n + 9735; }        // count + 16 x 3 floats
    size_t fog_hole_images() const { return 10 * n + 9784; }  // 8 x 3272 words
    size_t temperature() const { return 10 * n + 68728; }
    size_t world_rules() const { return 12 * n + 68728; }  // 4 words of everything to gold, then the colour grading
    size_t word_count() const { return 12 * n + 68736; }
};

// 12 words per material in index order.
std::vector<uint32_t> build_material_gpu_table(const MaterialTable& table);
uint32_t material_flag_word(const MaterialDef& m);
uint32_t material_fire_word(const MaterialDef& m);

struct MaterialTextures {
    std::vector<uint32_t> texels;  // 0xAARRGGBB, word 0 is the shared zero texel
    std::vector<uint32_t> index;   // 4 words per material: offset, width, height, 0
    size_t file_count = 0;         // distinct texture paths
};

// Loads each distinct texture file once; prints "material textures: ..." when done.
MaterialTextures load_material_textures(const Wak& wak, const MaterialTable& table);

// Bits of material tags, handed out on first request (at most 32). Each new bit
// rewrites the whole mask array through the writer at the tag-mask offset.
class MaterialTagBits {
public:
    using MaskWriter = std::function<void(size_t word_offset, std::span<const uint32_t> masks)>;

    void attach(const MaterialTable* table, MaskWriter writer);
    // The bit of the tag (brackets ignored), or -1 when 32 tags already have bits.
    int bit(std::string_view tag_text);
    const std::vector<uint32_t>& masks() const { return masks_; }

private:
    const MaterialTable* table_ = nullptr;
    MaskWriter writer_ = {};
    std::unordered_map<std::string, int, FnvHash, std::equal_to<>> bits_;
    std::vector<uint32_t> masks_;
};

// The process-wide tag bits that the frame loop and the creature logic share.
MaterialTagBits& material_tag_bits();
int material_tag_bit(std::string_view tag_text);

}  // namespace kr
