/*
 * Flattens the material components of a biome file into fixed-size records of floats and picks a
 * material for a terrain value by walking those records. Loading sorts the components, lays the
 * recorded set-values over their attributes and writes one record for each enabled component.
 * Lookup then needs only the words and the noise functions, not the XML. The order of the records
 * is the priority of the rules, so it must survive any change to the loader.
 */
#include "world/material_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "data/material_table.h"
#include "data/wak.h"
#include "data/xml.h"
#include "world/biome_modifiers.h"
#include "world/topology_noise.h"

namespace kr {

namespace {

// Positions within one record. Words 17 to 19 have no name here and stay zero, filling the record
// up to kMaterialRuleWords.
enum RuleWord : size_t {
    kRuleMaterial = 0,
    kRuleFlags = 1,
    kRuleMin = 2,
    kRuleMax = 3,
    kRulePerlinScaleX = 4,
    kRulePerlinScaleY = 5,
    kRuleLimitMinY = 6,
    kRuleLimitMaxY = 7,
    kRuleRareScaleX = 8,
    kRuleRareScaleY = 9,
    kRuleRareOffsetX = 10,
    kRuleRareOffsetY = 11,
    kRuleRareMin = 12,
    kRuleRareMax = 13,
    kRulePolkaLow = 14,
    kRulePolkaHigh = 15,
    kRulePolkaProbability = 16,
};

// Copies the bits instead of converting the number, so every int32 survives the trip. The result
// may not be a meaningful float (-1 becomes a NaN pattern), so such words are to be read back
// through float_bits_as_int and not calculated with.
float int_bits_as_float(int32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

int32_t float_bits_as_int(float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// "true", "1" and "0.5" count as yes; "false", "yes" and empty text count as no, because atof
// reads them as 0.
bool text_says_yes(const std::string& v) { return v == "true" || std::atof(v.c_str()) != 0.0; }

// Stays non-negative for negative input: -0.25 gives 0.75.
inline float fract(float v) { return v - std::floor(v); }

}  // namespace

std::optional<std::string> rule_value(const MaterialRuleSource& rule, const std::string& field) {
    if (rule.overrides) {
        auto it = rule.overrides->find(field);
        // An override that holds empty text still hides the element's attribute.
        if (it != rule.overrides->end()) return it->second;
    }
    if (rule.element)
        if (const std::string* v = rule.element->find_attr(field)) return *v;
    return std::nullopt;
}

BiomeMaterialRules load_biome_material_rules(const Wak& archive, const std::string& biome_path,
                                             const MaterialTable& materials,
                                             const std::vector<BiomeSetting>* set_values) {
    BiomeMaterialRules rules;
    std::vector<uint8_t> bytes;
    if (!archive.read(biome_path, bytes)) return rules;
    // An exception from the parser is not caught here and reaches the caller.
    std::unique_ptr<XmlElement> doc =
        parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const XmlElement* list = doc->child("Materials");
    if (!list) return rules;

    std::vector<std::pair<int, const XmlElement*>> sorted;
    for (const auto& c : list->children)
        if (c->name == "MaterialComponent")
            sorted.push_back({std::atoi(c->attr("material_index", "0").c_str()), c.get()});
    // Equal indexes keep their document order, which decides between rules that accept the same
    // value.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // Keyed by element, so a set-value reaches each component that carries the material's name.
    // Settings are applied in recorded order, and a later one overwrites an earlier one for the
    // same field.
    std::map<const XmlElement*, std::map<std::string, std::string>> overrides;
    if (set_values)
        for (const BiomeSetting& s : *set_values)
            for (const auto& [index, e] : sorted)
                if (e->attr("material_name", "") == s.target) overrides[e][s.field] = s.value;

    struct NumberField {
        size_t word;
        const char* name;
        float def;
    };
    static constexpr NumberField kNumbers[] = {
        {kRuleMin, "material_min", 0.1f},
        {kRuleMax, "material_max", 0.1f},
        {kRulePerlinScaleX, "add_perlin_scale_x", 1.0f},
        {kRulePerlinScaleY, "add_perlin_scale_y", 1.0f},
        {kRuleLimitMinY, "limit_min_y", 100.0f},
        {kRuleLimitMaxY, "limit_max_y", 512.0f},
        {kRuleRareScaleX, "rare_scale_x", 0.05f},
        {kRuleRareScaleY, "rare_scale_y", 0.05f},
        {kRuleRareOffsetX, "rare_offset_x", 0.0f},
        {kRuleRareOffsetY, "rare_offset_y", 0.0f},
        {kRuleRareMin, "rare_required_min", 0.2f},
        {kRuleRareMax, "rare_required_max", 1.0f},
        {kRulePolkaLow, "rare_polka_radius_low", 0.2f},
        {kRulePolkaHigh, "rare_polka_radius_high", 0.65f},
        {kRulePolkaProbability, "rare_polka_probability", 0.2f},
    };
    static constexpr std::pair<int32_t, const char*> kFlags[] = {
        {kRuleLimitY, "limit_y"},
        {kRuleAddPerlin, "add_perlin"},
        {kRuleIsRare, "is_rare"},
        {kRuleRareUsePerlin, "rare_use_perlin"},
        {kRuleRareUseFbmPerlin, "rare_use_fbm_perlin"},
        {kRuleRareUsePolka, "rare_use_polka"},
        {kRulePolkaIsBoxed, "rare_polka_is_boxed"},
    };

    for (const auto& [index, e] : sorted) {
        auto ov = overrides.find(e);
        MaterialRuleSource src{e, ov == overrides.end() ? nullptr : &ov->second};
        // A missing "_enabled" means enabled. A disabled component writes no record, so a rule
        // number is a position among the enabled components and not the material_index.
        if (auto enabled = rule_value(src, "_enabled"); enabled && !text_says_yes(*enabled)) continue;
        float w[kMaterialRuleWords] = {};
        const MaterialDef* def = materials.find(e->attr("material_name", ""));
        // An unknown material keeps its record with -1, which material_at passes over.
        w[kRuleMaterial] = int_bits_as_float(def ? def->index : -1);
        int32_t flags = 0;
        for (const auto& [bit, name] : kFlags)
            if (auto v = rule_value(src, name); v && text_says_yes(*v)) flags |= bit;
        w[kRuleFlags] = int_bits_as_float(flags);
        for (const NumberField& nf : kNumbers) {
            auto v = rule_value(src, nf.name);
            // The default applies only when the field is absent; text that is not a number gives
            // 0.
            w[nf.word] = v ? float(std::atof(v->c_str())) : nf.def;
        }
        rules.words.insert(rules.words.end(), std::begin(w), std::end(w));
    }
    return rules;
}

// The rule number must be below rule_count(), since the index is not checked.
int32_t BiomeMaterialRules::material_of(size_t rule) const {
    return float_bits_as_int(words[rule * kMaterialRuleWords + kRuleMaterial]);
}

int32_t BiomeMaterialRules::flags_of(size_t rule) const {
    return float_bits_as_int(words[rule * kMaterialRuleWords + kRuleFlags]);
}

// Places at most one dot in each unit cell of (g, h), with size and position hashed from the cell.
// Strength is 1 at the centre and falls to 0 at the edge.
float polka_strength(float g, float h, float radius_low, float radius_high, float probability, bool boxed) {
    const float i = std::floor(g), j = std::floor(h);
    // Folds the cell number into a period of 71 before hashing: cell 72 gives 72 - 71 + 26 = 27,
    // and cell -1 gives -1 + 71 + 26 = 96.
    const float a = i - std::floor(i * 0.014084507f) * 71.0f + 26.0f;
    const float b = j - std::floor(j * 0.014084507f) * 71.0f + 161.0f;
    const float H = a * a * b * b;
    // The hash decides whether the cell has a dot, so a probability of 0 gives none and 1 gives
    // one in every cell.
    if (fract(H * 0.0010131986f) >= probability) return 0.0f;
    const float u = fract(H * 0.0012450161f) * (radius_high - radius_low) + radius_low;
    // Guards the division below against a zero size.
    if (u <= 0.0f) return 0.0f;
    const float k = 2.0f / u;
    // Rescales the cell so that the dot's edge lies at distance 1. The hash moves the centre
    // between u/2 and 1 - u/2, which keeps the dot inside its cell for sizes up to 1. With u =
    // 0.5, k is 4, the dot spans half the cell and its centre lies between 0.25 and 0.75.
    const float dx = fract(H * 0.0010513747f) * (k - 2.0f) + ((g - i) * k - (k - 1.0f));
    const float dy = fract(H * 0.0015553312f) * (k - 2.0f) + ((h - j) * k - (k - 1.0f));
    if (boxed) {
        // Fourth powers instead of squares give a square outline with rounded corners.
        const float q = dx * dx * dx * dx + dy * dy * dy * dy;
        if (q > 1.0f) return 0.0f;
        const float r = 1.0f - q;
        return r * r * r;
    }
    // Clamping makes points outside the dot give exactly 0 instead of a negative cube.
    const float q = std::min(dx * dx + dy * dy, 1.0f);
    const float r = 1.0f - q;
    return r * r * r;
}

int32_t BiomeMaterialRules::material_at(float value, int x, int y) const {
    const float fx = float(x), fy = float(y);
    for (size_t r = 0; r < rule_count(); ++r) {
        const float* w = &words[r * kMaterialRuleWords];
        const int32_t material = material_of(r);
        if (material == -1) continue;
        const int32_t flags = flags_of(r);
        // Both limits are inclusive.
        if ((flags & kRuleLimitY) && (fy < w[kRuleLimitMinY] || fy > w[kRuleLimitMaxY])) continue;
        // Starts again from the terrain value, so the noise one rule adds does not carry over to
        // the next.
        float d = value;
        if (flags & kRuleAddPerlin)
            d = value + float(simplex_noise_2d(fx * w[kRulePerlinScaleX], fy * w[kRulePerlinScaleY]));
        // The lower bound is inclusive and the upper one is not, so a rule with the defaults, 0.1
        // and 0.1, accepts nothing.
        if (!(w[kRuleMin] <= d && d < w[kRuleMax])) continue;
        if (!(flags & kRuleIsRare)) return material;
        const float g = fx * w[kRuleRareScaleX] + w[kRuleRareOffsetX];
        const float h = fy * w[kRuleRareScaleY] + w[kRuleRareOffsetY];
        if (flags & kRuleRareUsePerlin) {
            const float n = (flags & kRuleRareUseFbmPerlin) ? simplex_fbm_2d(g, h) : float(simplex_noise_2d(g, h));
            // Here the minimum is excluded and the maximum included, the reverse of the terrain
            // range. Passing this test does not yet accept the rule when polka dots are also asked
            // for.
            if (n <= w[kRuleRareMin] || n > w[kRuleRareMax]) continue;
        }
        if (!(flags & kRuleRareUsePolka)) return material;
        const float t = polka_strength(g, h, w[kRulePolkaLow], w[kRulePolkaHigh], w[kRulePolkaProbability],
                                       (flags & kRulePolkaIsBoxed) != 0);
        // Gaps between dots have strength 0 and fail any minimum of 0 or more. With the default
        // minimum of 0.2, a round dot is accepted out to about 0.64 of its radius.
        if (w[kRuleRareMin] < t && t <= w[kRuleRareMax]) return material;
    }
    return 0;
}

}  // namespace kr
