#pragma once
// The component schema: every known field of every component type with its
// type letter and default text, and the runtime's own defaults that a new
// component receives.
#include <cstddef>
#include <map>
#include <string>

namespace kr {

// Letters: 'n' number, 'b' boolean, 's' text.
struct ComponentSchemaRow {
    const char* type;
    const char* field;
    const char* default_text;
    char letter;
};

// Generated table (component_schema_table.cpp), grouped by type name in byte order.
extern const ComponentSchemaRow component_schema[];
extern const size_t component_schema_size;

// The letter followed by the default text for (type, field); null when the
// schema does not know the field. The lookup map is built once, on first use.
const std::string* component_schema_default(const std::string& type, const std::string& field);

// Inserts name = value when fields lacks name; an existing value, even an empty one, stays.
void set_field_if_absent(std::map<std::string, std::string>& fields, const std::string& name, const std::string& value);

// The fields that the runtime itself relies on, inserted into a new component
// of one of its ten types when absent; other types are left alone.
void apply_runtime_defaults(const std::string& type, std::map<std::string, std::string>& fields);

}  // namespace kr
