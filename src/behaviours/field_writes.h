#pragma once
// The tick's own writes into a component's field text, made in place without
// the entity world's change notice: floats with "%f", integers in decimal,
// flags as "1" or "0".
#include <string>

#include "entities/field_readers.h"

namespace kr {

void put_field_float(FieldMap& fields, const std::string& name, double value);
void put_field_int(FieldMap& fields, const std::string& name, long long value);
void put_field_flag(FieldMap& fields, const std::string& name, bool value);

}  // namespace kr
