/*
 * Turns the joined materials document into lookup tables. load first registers the names with
 * their indices, so a child may stand before its parent in the document, then fills the materials,
 * parents before children, and last the colour map and the reactions. add_loose_variants appends
 * its copies at the end, which leaves existing indices as they are. Properties stay as text in
 * props and are converted at each read. An index is a position in materials, and by_name,
 * by_wang_color, loose_of and canonical all hold such indices.
 */
#include "data/material_table.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "data/xml.h"

namespace kr {

// The default stands in only for a missing key: text that is not a number, such as "abc", reads as
// 0, and "12px" reads as 12.
float MaterialDef::prop_float(std::string_view key, float def) const {
    auto it = props.find(key);
    return it == props.end() ? def : float(std::atof(it->second.c_str()));
}

int MaterialDef::prop_int(std::string_view key, int def) const {
    auto it = props.find(key);
    return it == props.end() ? def : std::atoi(it->second.c_str());
}

std::string MaterialDef::prop_text(std::string_view key, std::string_view def) const {
    auto it = props.find(key);
    return it == props.end() ? std::string(def) : it->second;
}

bool MaterialDef::has_tag(std::string_view tag) const { return std::find(tags.begin(), tags.end(), tag) != tags.end(); }

// For "[fire],[meltable]" the comma is added to the old token after "fire" is emitted, and the
// next "[" throws both away. Text after the last "]" is dropped.
std::vector<std::string> split_tag_list(std::string_view text) {
    std::vector<std::string> out;
    std::string token;
    for (char c : text) {
        if (c == '[')
            token.clear();
        else if (c == ']')
            out.push_back(token);
        else
            token.push_back(c);
    }
    return out;
}

namespace {

// Text without hex digits gives 0, which counts as no colour in the colour map.
uint32_t parse_hex(const std::string& s) { return uint32_t(std::strtoul(s.c_str(), nullptr, 16)); }

uint8_t parse_cell_type(std::string_view s) {
    if (s == "liquid") return kCellLiquid;
    if (s == "gas") return kCellGas;
    if (s == "solid") return kCellSolid;
    if (s == "fire") return kCellFire;
    return kCellNone;
}

// Flattens the list into one property text: a type A without an amount gives "A:1;".
std::string status_list_text(const XmlElement& list) {
    std::string text;
    for (const auto& e : list.children) {
        if (e->name != "StatusEffect") continue;
        text += e->attr("type", "");
        text += ':';
        text += e->attr("amount", "1");
        text += ';';
    }
    return text;
}

}  // namespace

void parse_material_element(MaterialDef& m, const XmlElement& el) {
    // Names seen in this element: the first occurrence of a name replaces an inherited value, but
    // a repeat does not replace the first.
    std::vector<std::string_view> written;
    for (const auto& [k, v] : el.attributes) {
        if (k == "name" || k == "_parent" || k == "_inherit_reactions") continue;
        if (std::find(written.begin(), written.end(), k) != written.end()) continue;
        written.push_back(k);
        m.props[k] = v;
    }
    if (const std::string* v = el.find_attr("cell_type")) m.cell_type = parse_cell_type(*v);
    if (const std::string* v = el.find_attr("wang_color")) m.wang_color = parse_hex(*v);
    // Tags written here replace the inherited list as a whole; nothing is merged.
    if (const std::string* v = el.find_attr("tags")) m.tags = split_tag_list(*v);

    if (const XmlElement* g = el.child("Graphics")) {
        if (const std::string* v = g->find_attr("color")) m.graphics_color = parse_hex(*v);
        if (const std::string* v = g->find_attr("texture_file")) m.texture_file = *v;
    }
    if (const XmlElement* se = el.child("StatusEffects")) {
        for (const auto& list : se->children) {
            if (list->name == "Ingestion")
                m.props["status.ingestion"] = status_list_text(*list);
            else if (list->name == "Stains")
                m.props["status.stains"] = status_list_text(*list);
        }
    }
    if (const XmlElement* ex = el.child("ExplosionConfig")) {
        for (const auto& [k, v] : ex->attributes) m.props["explosion." + k] = v;
    }
}

namespace {

struct MaterialLoadContext {
    MaterialTable& table;
    std::vector<const XmlElement*> elements;  // the element each material is built from
    std::vector<uint8_t> state;               // 0 untouched, 1 in progress, 2 done
};

// Copies the parent's values and then lays the material's own element over them, so the element
// needs to write only what differs. name, index and parent are not copied, and the parent must
// already be in state 2.
void finish_material(MaterialLoadContext& ctx, int i, int parent) {
    MaterialDef& m = ctx.table.materials[size_t(i)];
    if (parent >= 0) {
        const MaterialDef& p = ctx.table.materials[size_t(parent)];
        m.cell_type = p.cell_type;
        m.wang_color = p.wang_color;
        m.graphics_color = p.graphics_color;
        m.texture_file = p.texture_file;
        m.tags = p.tags;
        m.props = p.props;
    }
    parse_material_element(m, *ctx.elements[size_t(i)]);
    ctx.state[size_t(i)] = 2;
}

// Resolves material i after its chain of parents. The chain is walked with an
// explicit stack, so a long chain in a mod file cannot exhaust the call stack.
void resolve_material_parent(MaterialLoadContext& ctx, int index) {
    // If C names B and B names A, the stack grows to C, B, A; A is finished and popped, then B,
    // then C. A waiting child stays in state 1 and is looked at again once its parent is done.
    std::vector<int> stack{index};
    while (!stack.empty()) {
        int i = stack.back();
        if (ctx.state[size_t(i)] == 2) {
            stack.pop_back();
            continue;
        }
        MaterialDef& m = ctx.table.materials[size_t(i)];
        const XmlElement& el = *ctx.elements[size_t(i)];
        if (el.name != "CellDataChild") {
            ctx.state[size_t(i)] = 1;
            finish_material(ctx, i, -1);
            stack.pop_back();
            continue;
        }
        if (ctx.state[size_t(i)] == 0) {
            ctx.state[size_t(i)] = 1;
            m.parent = el.attr("_parent", "");
        }
        auto it = ctx.table.by_name.find(m.parent);
        if (it == ctx.table.by_name.end())
            throw std::runtime_error("materials: " + m.name + " has unknown parent " + m.parent);
        int p = it->second;
        if (ctx.state[size_t(p)] == 2) {
            finish_material(ctx, i, p);
            stack.pop_back();
        } else if (ctx.state[size_t(p)] == 1) {
            // A parent in state 1 is already waiting on this stack, so the chain has come back to
            // itself; a material that names itself ends here too.
            throw std::runtime_error("materials: parent cycle at " + ctx.table.materials[size_t(p)].name);
        } else {
            stack.push_back(p);
        }
    }
}

}  // namespace

void MaterialTable::load(std::string_view document) {
    canonical.clear();
    materials.clear();
    reactions.clear();
    loose_of.clear();
    by_name.clear();
    by_wang_color.clear();

    std::unique_ptr<XmlElement> root = parse_xml(document);
    if (root->name != "Materials") throw std::runtime_error("materials: root is not <Materials>");

    // ctx.elements points into root's tree, so root has to live until the materials are resolved.
    MaterialLoadContext ctx{*this, {}, {}};
    for (const auto& el : root->children) {
        if (el->name != "CellData" && el->name != "CellDataChild") continue;
        const std::string* name = el->find_attr("name");
        if (!name || name->empty()) continue;
        auto it = by_name.find(*name);
        if (it != by_name.end()) {
            // A repeated name keeps the index of its first element but is built from its last one.
            ctx.elements[size_t(it->second)] = el.get();
            continue;
        }
        MaterialDef m;
        m.name = *name;
        m.index = int(materials.size());
        by_name.emplace(m.name, m.index);
        materials.push_back(std::move(m));
        ctx.elements.push_back(el.get());
    }

    ctx.state.assign(materials.size(), 0);
    for (int i = 0; i < int(materials.size()); ++i) resolve_material_parent(ctx, i);

    // emplace keeps the entry already there, so when materials share a colour, as a child does
    // that inherits it, the lowest index is the one found. Colour 0 gets no entry.
    for (const MaterialDef& m : materials)
        if (m.wang_color != 0) by_wang_color.emplace(m.wang_color, m.index);

    for (const auto& el : root->children) {
        if (el->name != "Reaction") continue;
        ReactionDef r;
        r.probability = float(std::atof(el->attr("probability", "0").c_str()));
        static constexpr std::string_view kInputs[3] = {"input_cell1", "input_cell2", "input_cell3"};
        static constexpr std::string_view kOutputs[3] = {"output_cell1", "output_cell2", "output_cell3"};
        bool input_set[3] = {}, output_set[3] = {};
        for (const auto& [k, v] : el->attributes) {
            bool slot = false;
            for (int s = 0; s < 3; ++s) {
                if (k == kInputs[s]) {
                    // The first of a repeated slot attribute counts; the repeat still sets slot,
                    // so it does not end up in attrs.
                    if (!input_set[s]) r.input_cells[s] = v;
                    input_set[s] = slot = true;
                } else if (k == kOutputs[s]) {
                    if (!output_set[s]) r.output_cells[s] = v;
                    output_set[s] = slot = true;
                }
            }
            if (slot || k == "probability") continue;
            r.attrs.emplace(k, v);  // keeps the first occurrence
        }
        reactions.push_back(std::move(r));
    }
}

// With 400 materials and one match at index 7, the copy gets index 400: loose_of[7] is 400,
// canonical[400] is 7 and loose_of[400] is -1. The loop ends at the old count, so copies are not
// visited, and by_wang_color still leads to the original.
void MaterialTable::add_loose_variants() {
    const size_t n = materials.size();
    loose_of.assign(n, -1);
    canonical.resize(n);
    for (size_t i = 0; i < n; ++i) canonical[i] = int(i);
    for (size_t i = 0; i < n; ++i) {
        const MaterialDef& m = materials[i];
        if (m.cell_type != kCellLiquid || m.prop_int("liquid_static", 0) != 1 || m.prop_int("liquid_sand", 0) != 1)
            continue;
        // Copied out before push_back, which may move the array and leave m dangling.
        MaterialDef v = m;
        v.name += "#loose";
        v.props.insert_or_assign("liquid_static", std::string(1, '0'));
        v.index = int(materials.size());
        by_name.insert_or_assign(v.name, v.index);
        loose_of[i] = v.index;
        canonical.push_back(int(i));
        materials.push_back(std::move(v));
    }
    loose_of.resize(materials.size(), -1);
}

const MaterialDef* MaterialTable::find(std::string_view name) const {
    auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : &materials[size_t(it->second)];
}

// Also gives -1 before add_loose_variants has run, as load empties loose_of.
int MaterialTable::loose_variant_of(int index) const {
    if (index < 0 || size_t(index) >= loose_of.size()) return -1;
    return loose_of[size_t(index)];
}

int MaterialTable::canonical_of(int index) const {
    if (index >= 0 && size_t(index) < canonical.size()) return canonical[size_t(index)];
    return index;
}

LiquidGasProps read_liquid_gas_props(const MaterialDef& m) {
    LiquidGasProps p;
    p.density = m.prop_float("density", p.density);
    p.liquid_gravity = m.prop_float("liquid_gravity", p.liquid_gravity);
    p.liquid_viscosity = m.prop_int("liquid_viscosity", p.liquid_viscosity);
    p.liquid_damping = m.prop_float("liquid_damping", p.liquid_damping);
    p.liquid_flow_speed = m.prop_float("liquid_flow_speed", p.liquid_flow_speed);
    p.gas_speed = m.prop_int("gas_speed", p.gas_speed);
    p.gas_upwards_speed = m.prop_int("gas_upwards_speed", p.gas_upwards_speed);
    p.gas_horizontal_speed = m.prop_int("gas_horizontal_speed", p.gas_horizontal_speed);
    p.gas_downwards_speed = m.prop_int("gas_downwards_speed", p.gas_downwards_speed);
    p.lifetime = m.prop_int("lifetime", p.lifetime);
    p.liquid_sand = m.prop_int("liquid_sand", 0) != 0;
    // A solid is static whatever its properties say; other cell types need liquid_static to be
    // exactly 1, which is why the "#loose" copies set it to 0.
    p.is_static = m.cell_type == kCellSolid || m.prop_int("liquid_static", 0) == 1;
    return p;
}

}  // namespace kr
