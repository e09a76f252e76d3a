/*
 * Reads single attributes of a component definition as flags, whole numbers or text, and turns
 * hit-effect data into entries. Whole numbers pass through component_def_float and then
 * truncate_whole, so a default is truncated as well. The two append functions add to the caller's
 * vector and keep what it already holds.
 */
#include "spells/template_attrs.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "spells/projectile_kind.h"

namespace kr {

bool template_enabled(const ComponentDef& c) { return component_def_value(c, "_enabled", "1") != "0"; }

bool template_flag(const ComponentDef* c, const char* key, float default_value) {
    // A NaN is not 0 and counts as set.
    return component_def_float(c, key, default_value) != 0.0f;
}

int32_t truncate_whole(float value) {
    if (std::isnan(value)) return 0;
    // As a float, 2147483647 rounds to 2147483648, so this catches every value too large for the
    // cast. An out-of-range cast is undefined, hence the checks before it.
    if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t template_whole(const ComponentDef* c, const char* key, float default_value) {
    return truncate_whole(component_def_float(c, key, default_value));
}

std::string template_text(const ComponentDef* c, const char* key, const char* default_text) {
    return c ? component_def_value(*c, key, default_text) : std::string(default_text);
}

std::vector<std::string> split_nonempty(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // A text ending in a comma gets one more pass at text.size(), whose empty piece is dropped:
    // "a,,b," gives "a" and "b".
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void append_game_effect_entries(const std::string& files, std::vector<HitEffectEntry>& out) {
    for (std::string& piece : split_nonempty(files)) out.push_back({"LOAD_GAME_EFFECT", std::move(piece), "", "", 0});
}

void append_hit_effect_components(const EntityDef& def, std::vector<HitEffectEntry>& out) {
    for (const ComponentDef* c : def.components_of_type("HitEffectComponent")) {
        out.push_back({component_def_value(*c, "effect_hit", ""), component_def_value(*c, "value_string", ""),
                       component_def_value(*c, "condition_effect", ""), component_def_value(*c, "condition_status", ""),
                       static_cast<float>(std::atof(component_def_value(*c, "value", "0").c_str()))});
    }
}

}  // namespace kr
