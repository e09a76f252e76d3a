#pragma once
// Every material of data/materials.xml and the mods' fragments, after _parent
// inheritance, with the "#loose" variants and the reaction list.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/fnv_hash.h"

namespace kr {

struct XmlElement;

enum MaterialCellType : uint8_t {
    kCellNone = 0,
    kCellLiquid = 1,
    kCellGas = 2,
    kCellSolid = 3,
    kCellFire = 4,
};

struct MaterialDef {
    std::string name;
    std::string parent;  // _parent of a CellDataChild; empty for CellData
    uint8_t cell_type = kCellNone;
    uint32_t wang_color = 0;
    uint32_t graphics_color = 0;
    std::string texture_file;
    std::vector<std::string> tags;  // without brackets, in written order
    std::map<std::string, std::string, std::less<>> props;
    int index = 0;

    float prop_float(std::string_view key, float def) const;
    int prop_int(std::string_view key, int def) const;
    // The property's text, or the default text when the material lacks it.
    std::string prop_text(std::string_view key, std::string_view def) const;
    bool has_tag(std::string_view tag) const;
};

struct ReactionDef {
    float probability = 0.0f;
    std::string input_cells[3];
    std::string output_cells[3];
    std::map<std::string, std::string, std::less<>> attrs;  // first occurrence of a name wins
};

// Flow properties as the simulation reads them, with their defaults.
struct LiquidGasProps {
    float density = 1.0f;
    float liquid_gravity = 0.5f;
    int liquid_viscosity = 50;
    float liquid_damping = 0.8f;
    float liquid_flow_speed = 0.9f;
    int gas_speed = 50;
    int gas_upwards_speed = 100;
    int gas_horizontal_speed = 100;
    int gas_downwards_speed = 90;
    int lifetime = 0;
    bool liquid_sand = false;
    bool is_static = false;
};

class MaterialTable {
public:
    // Builds the materials and reactions from one <Materials> document; throws on a fault.
    void load(std::string_view document);
    // Appends a "#loose" copy of every static sand-like liquid; call once, after load.
    void add_loose_variants();

    const MaterialDef* find(std::string_view name) const;
    int loose_variant_of(int index) const;
    // The material of the document that index stands for (itself unless a "#loose" variant).
    int canonical_of(int index) const;
    size_t size() const { return materials.size(); }

    std::vector<int> canonical;
    std::vector<MaterialDef> materials;
    std::vector<ReactionDef> reactions;
    std::vector<int> loose_of;
    std::unordered_map<std::string, int, FnvHash, std::equal_to<>> by_name;
    std::unordered_map<uint32_t, int> by_wang_color;
};

LiquidGasProps read_liquid_gas_props(const MaterialDef& m);

// "[fire],[meltable]" -> fire, meltable. "[" starts a token, "]" emits it.
std::vector<std::string> split_tag_list(std::string_view text);

// Applies one CellData or CellDataChild element on top of what the material holds.
void parse_material_element(MaterialDef& m, const XmlElement& el);

}  // namespace kr
