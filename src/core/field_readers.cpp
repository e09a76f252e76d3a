/*
 * Reads numbers from text fields, with a default for a missing name.
 */
#include "core/field_readers.h"

#include <cstdlib>

#include "data/material_table.h"

namespace kr {

double field_number_or(const FieldMap& fields, std::string_view name, double def) {
    auto it = fields.find(std::string(name));
    // An empty value counts as missing here, whereas explosion_field_or reads one as 0.
    if (it == fields.end() || it->second.empty()) return def;
    return std::atof(it->second.c_str());
}

float explosion_field_or(const MaterialDef& m, std::string_view name, float def) {
    std::string key = "explosion.";
    key += name;
    auto it = m.props.find(key);
    return it == m.props.end() ? def : float(std::atof(it->second.c_str()));
}

}  // namespace kr
