#pragma once
// The material rules of a biome: the MaterialComponent children of its
// Materials element, 20 float words per rule, tried in order for every solid
// cell; the first rule that accepts the terrain value gives the material.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kr {

class Wak;
class MaterialTable;
struct XmlElement;
struct BiomeSetting;

enum RuleFlags : int32_t {
    kRuleLimitY = 1,
    kRuleAddPerlin = 2,
    kRuleIsRare = 4,
    kRuleRareUsePerlin = 8,
    kRuleRareUseFbmPerlin = 16,
    kRuleRareUsePolka = 32,
    kRulePolkaIsBoxed = 64,
};

constexpr size_t kMaterialRuleWords = 20;

struct BiomeMaterialRules {
    std::vector<float> words;  // a multiple of 20; words 0 and 1 hold int32 bits

    size_t rule_count() const { return words.size() / kMaterialRuleWords; }
    int32_t material_of(size_t rule) const;
    int32_t flags_of(size_t rule) const;
    // The material of a cell with terrain value v at world (x, y); 0 when no rule accepts it.
    int32_t material_at(float value, int x, int y) const;
};

// One MaterialComponent with the set-values recorded for its material.
struct MaterialRuleSource {
    const XmlElement* element = nullptr;
    const std::map<std::string, std::string>* overrides = nullptr;
};

// The field's value after the set-values: the override first, then the element's attribute.
std::optional<std::string> rule_value(const MaterialRuleSource& rule, const std::string& field);

// Empty for a missing file or Materials element; never throws for those.
BiomeMaterialRules load_biome_material_rules(const Wak& archive, const std::string& biome_path,
                                             const MaterialTable& materials,
                                             const std::vector<BiomeSetting>* set_values);

// The rare-material polka-dot strength at rare coordinates (g, h).
float polka_strength(float g, float h, float radius_low, float radius_high, float probability, bool boxed);

}  // namespace kr
