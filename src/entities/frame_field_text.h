#pragma once
// The frame logic's own writes into a component's field map: straight into
// the map, without the entity world's change notification, floats as "%f"
// text and integers as plain decimal.
#include <cstdio>
#include <string>

#include "entities/field_readers.h"

namespace kr {

inline void write_fixed_field(FieldMap& fields, const std::string& name, double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    fields[name] = text;
}

}  // namespace kr
