#pragma once
// Field reads and writes of the per-tick update: timers and states that the
// runtime keeps in the components' own text fields.
#include <string>
#include <vector>

#include "entities/field_readers.h"
#include "lua/lval.h"

namespace kr {

class EntityRuntime;
struct ComponentRecord;

// atoi of the field's text; the default when the field is absent or empty (nothing inserted).
int field_int_or(const FieldMap& fields, const std::string& name, int def);
// The field's text is exactly "1"; the default when the field is absent or empty.
bool field_flag_or(const FieldMap& fields, const std::string& name, bool def);

// Writes the field straight into the map, keeping the field-value index in
// step; the component's version is left alone.
void write_update_field(EntityRuntime& runtime, ComponentRecord& component, const std::string& field, std::string text);
// Erases the field, keeping the field-value index in step.
void erase_update_field(EntityRuntime& runtime, ComponentRecord& component, const std::string& field);

// The one number argument of an event script.
std::vector<LVal> one_number(double x);

}  // namespace kr
