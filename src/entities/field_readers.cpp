/*
 * Finds a named text in a string map and converts it with atof or atoi, returning the caller's
 * default when there is nothing to read; text that holds no number gives 0, not the default.
 */
#include "entities/field_readers.h"

#include <cstdlib>

#include "data/material_table.h"
#include "entities/entity_records.h"

namespace kr {

double field_number_or(const FieldMap& fields, std::string_view name, double def) {
    auto it = fields.find(std::string(name));
    if (it == fields.end() || it->second.empty()) return def;
    return std::atof(it->second.c_str());
}

float component_float_or(const ComponentRecord* const& component, std::string_view name, float def) {
    if (!component) return def;
    return float(field_number_or(component->fields, name, double(def)));
}

float multiplier_field_or(const FieldMap& fields, std::string_view name, float def) {
    auto it = fields.find(std::string(name));
    return it == fields.end() ? def : float(std::atof(it->second.c_str()));
}

int teleport_field_int_or(const FieldMap& fields, std::string_view name, int def) {
    auto it = fields.find(std::string(name));
    return it == fields.end() || it->second.empty() ? def : std::atoi(it->second.c_str());
}

float explosion_field_or(const MaterialDef& m, std::string_view name, float def) {
    // The name radius is looked up as explosion.radius; a property that is present but empty reads
    // as 0.
    std::string key = "explosion.";
    key += name;
    auto it = m.props.find(key);
    return it == m.props.end() ? def : float(std::atof(it->second.c_str()));
}

}  // namespace kr
