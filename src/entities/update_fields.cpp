/*
 * Reads numbers and flags from a component's text fields and changes those fields in step with the
 * runtime's field-value index. A write takes the old value out of the index, changes the map, then
 * enters the new value; index_field_value gets no text, so the map must still hold the old one at
 * the first call.
 */
#include "entities/update_fields.h"

#include <cstdlib>

#include "entities/entity_runtime.h"

namespace kr {

int field_int_or(const FieldMap& fields, const std::string& name, int def) {
    auto it = fields.find(name);
    return it == fields.end() || it->second.empty() ? def : std::atoi(it->second.c_str());
}

bool field_flag_or(const FieldMap& fields, const std::string& name, bool def) {
    auto it = fields.find(name);
    return it == fields.end() || it->second.empty() ? def : it->second == "1";
}

void write_update_field(EntityRuntime& runtime, ComponentRecord& component, const std::string& field,
                        std::string text) {
    runtime.index_field_value(component, -1, field);
    component.fields[field] = std::move(text);
    runtime.index_field_value(component, +1, field);
}

void erase_update_field(EntityRuntime& runtime, ComponentRecord& component, const std::string& field) {
    // Without this check an absent field would be taken out of the index though it has no value.
    if (!component.fields.count(field)) return;
    runtime.index_field_value(component, -1, field);
    component.fields.erase(field);
}

std::vector<LVal> one_number(double x) { return {LVal::number(x)}; }

}  // namespace kr
