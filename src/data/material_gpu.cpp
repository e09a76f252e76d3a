/*
 * Packs the loaded materials into the word arrays that the kernels read: a fixed-size record, a
 * texture index entry and a tag mask for each material. All three follow the order of the material
 * table, so the table must hold its loose variants before they are built. Records and textures are
 * each built in one pass; tag masks change later, as new bits are requested, and go out through
 * the attached writer.
 */
#include "data/material_gpu.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "data/image.h"
#include "data/material_table.h"

namespace kr {

namespace {

uint32_t float_bits(float f) { return std::bit_cast<uint32_t>(f); }

bool has_any_tag(const MaterialDef& m, std::initializer_list<std::string_view> tags) {
    for (std::string_view t : tags)
        if (m.has_tag(t)) return true;
    return false;
}

// A property as a byte: 0 unless above 0, at most 255, truncated.
uint32_t prop_byte(const MaterialDef& m, std::string_view key, float def) {
    float v = m.prop_float(key, def);
    // Written as a negated test so that NaN also gives 0.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255u : uint32_t(v);
}

// graphics_color wins unless it is 0. A colour written without alpha is made opaque: 0x00336699
// becomes 0xFF336699.
uint32_t material_color_word(const MaterialDef& m) {
    uint32_t c = m.graphics_color != 0 ? m.graphics_color : m.wang_color;
    return c < 0x01000000u ? c | 0xFF000000u : c;
}

}  // namespace

uint32_t material_flag_word(const MaterialDef& m) {
    const LiquidGasProps lg = read_liquid_gas_props(m);
    uint32_t w;
    // The order decides the kind: a static liquid gets the static kind and shows its cell type
    // only through kMatFlagLiquidType below. Solids count as static, which leaves just gas for the
    // last branch.
    if (m.cell_type == kCellNone)
        w = kMatKindNone;
    else if (lg.is_static)
        w = kMatKindStatic;
    else if (m.cell_type == kCellLiquid)
        w = lg.liquid_sand ? kMatKindSandLiquid : kMatKindLiquid;
    else if (m.cell_type == kCellFire)
        w = kMatKindFire;
    else
        w = kMatKindGas;
    if (m.prop_int("liquid_slime", 0) != 0 && !lg.liquid_sand) w |= kMatFlagSlime;
    if (m.cell_type == kCellLiquid) w |= kMatFlagLiquidType;
    if (lg.liquid_sand) w |= kMatFlagSand;
    if (m.prop_int("liquid_stains", 0) != 0) w |= kMatFlagStains;
    if (m.has_tag("indestructible")) w |= kMatFlagIndestructible;
    if (m.prop_int("stainable", 1) == 0) w |= kMatFlagNotStainable;
    return w;
}

uint32_t material_fire_word(const MaterialDef& m) {
    float fire_hp = std::clamp(std::trunc(m.prop_float("fire_hp", 0.0f)), -32768.0f, 32767.0f);
    // clamp passes NaN through, and converting NaN to an integer is undefined, hence this test.
    if (std::isnan(fire_hp)) fire_hp = 0.0f;
    // Bits 0-15 hold the value in two's complement, so -1 is stored as 0xFFFF; the four flags
    // follow in bits 16-19.
    uint32_t w = uint32_t(uint16_t(int16_t(fire_hp)));
    if (m.prop_int("burnable", 0) != 0) w |= 1u << 16;
    if (m.prop_int("on_fire", 0) != 0 || has_any_tag(m, {"fire", "fire_lava", "hot"})) w |= 1u << 17;
    if (m.has_tag("water")) w |= 1u << 18;
    if (m.prop_int("requires_oxygen", 1) != 0) w |= 1u << 19;
    float hp = std::round(m.prop_float("hp", 100.0f) / 50.0f);
    // Units of 50 hp from 1 to 4095, which fit the 12 bits above the flags: the default 100 gives
    // 2, while 10 rounds to 0 and is raised to 1.
    uint32_t hp_units = !(hp > 1.0f) ? 1u : hp >= 4095.0f ? 4095u : uint32_t(hp);
    return w | hp_units << 20;
}

std::vector<uint32_t> build_material_gpu_table(const MaterialTable& table) {
    std::vector<uint32_t> words;
    words.reserve(table.size() * kMaterialRecordWords);
    for (const MaterialDef& m : table.materials) {
        const LiquidGasProps lg = read_liquid_gas_props(m);
        float sticks = std::clamp(m.prop_float("liquid_sticks_to_ceiling", 0.0f), 0.0f, 100.0f);
        if (std::isnan(sticks)) sticks = 0.0f;
        // Each gas speed is masked to 8 bits so that a negative one cannot spread its sign bits
        // over its neighbours; the defaults 50, 100, 100 and 90 pack to 0x5A646432.
        const uint32_t record[kMaterialRecordWords] = {
            material_color_word(m),
            material_flag_word(m),
            float_bits(lg.density),
            float_bits(lg.liquid_gravity),
            uint32_t(lg.liquid_viscosity) | uint32_t(sticks) << 16,
            float_bits(lg.liquid_damping),
            float_bits(lg.liquid_flow_speed),
            (uint32_t(lg.gas_speed) & 0xFF) | (uint32_t(lg.gas_upwards_speed) & 0xFF) << 8 |
                (uint32_t(lg.gas_horizontal_speed) & 0xFF) << 16 | (uint32_t(lg.gas_downwards_speed) & 0xFF) << 24,
            uint32_t(lg.lifetime),
            float_bits(m.prop_float("durability", 0.0f)),
            material_fire_word(m),
            prop_byte(m, "autoignition_temperature", 100.0f) | prop_byte(m, "temperature_of_fire", 10.0f) << 8 |
                prop_byte(m, "generates_smoke", 0.0f) << 16 | prop_byte(m, "generates_flames", 30.0f) << 24,
        };
        words.insert(words.end(), record, record + kMaterialRecordWords);
    }
    return words;
}

MaterialTextures load_material_textures(const Wak& wak, const MaterialTable& table) {
    struct Placed {
        uint32_t offset, width, height;
    };
    MaterialTextures out;
    // Materials without a picture get offset 0 and size 0 x 0, so they point at this texel; the
    // first picture starts at offset 1.
    out.texels.push_back(0);
    out.index.reserve(table.size() * 4);
    std::unordered_map<std::string, Placed, FnvHash, std::equal_to<>> placed;
    for (const MaterialDef& m : table.materials) {
        Placed p{0, 0, 0};
        if (!m.texture_file.empty()) {
            auto it = placed.find(m.texture_file);
            if (it == placed.end()) {
                Image img = load_image_argb(wak, m.texture_file);
                if (img.width > 0 && img.height > 0) {
                    p = {uint32_t(out.texels.size()), uint32_t(img.width), uint32_t(img.height)};
                    out.texels.insert(out.texels.end(), img.pixels.begin(), img.pixels.end());
                }
                // A file that gave no picture is remembered too, so it is not read again for the
                // next material naming it, and it counts in file_count.
                placed.emplace(m.texture_file, p);
            } else {
                p = it->second;
            }
        }
        out.index.insert(out.index.end(), {p.offset, p.width, p.height, 0u});
    }
    out.file_count = placed.size();
    std::printf("material textures: %zu files, %zu texels\n", out.file_count, out.texels.size());
    return out;
}

// Keeps only the pointer, so the table must outlive its use here. A tag's masks are worked out
// when it first gets its bit, so attach comes before the first request.
void MaterialTagBits::attach(const MaterialTable* table, MaskWriter writer) {
    table_ = table;
    writer_ = std::move(writer);
}

int MaterialTagBits::bit(std::string_view tag_text) {
    std::string tag;
    tag.reserve(tag_text.size());
    for (char c : tag_text)
        if (c != '[' && c != ']') tag.push_back(c);
    auto it = bits_.find(tag);
    if (it != bits_.end()) return it->second;
    if (bits_.size() >= 32) return -1;
    const int bit = int(bits_.size());
    bits_.emplace(tag, bit);
    const size_t n = table_ ? table_->size() : 0;
    masks_.resize(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (table_->materials[i].has_tag(tag)) masks_[i] |= 1u << bit;
    if (writer_) writer_(MatTablesLayout{n}.tag_masks(), masks_);
    return bit;
}

MaterialTagBits& material_tag_bits() {
    static MaterialTagBits bits;
    return bits;
}

int material_tag_bit(std::string_view tag_text) { return material_tag_bits().bit(tag_text); }

}  // namespace kr
