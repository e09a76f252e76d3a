#pragma once
// Numbers read from text-held fields (component fields, XML attributes).
#include <map>
#include <string>
#include <string_view>

namespace kr {

struct MaterialDef;
struct ComponentRecord;

using FieldMap = std::map<std::string, std::string>;

// The field's atof value; the default when the field is missing or its text empty.
double field_number_or(const FieldMap& fields, std::string_view name, double def);

// The same on a component's fields, narrowed to a float; a null component gives the default.
// It reads the component values mirrored into GPU entity records.
float component_float_or(const ComponentRecord* const& component, std::string_view name, float def);

// The field's atof value as a float; the default only when the field is missing, so an empty text reads as 0.
// The reader of a damage model's hit points and multipliers, and of a material inventory's leak fields.
float multiplier_field_or(const FieldMap& fields, std::string_view name, float def);

// The field's atoi value; the default when the field is missing or its text empty. The teleport effects' counts.
int teleport_field_int_or(const FieldMap& fields, std::string_view name, int def);

// The material's "explosion.<name>" property as a number, or the default.
float explosion_field_or(const MaterialDef& m, std::string_view name, float def);

}  // namespace kr
