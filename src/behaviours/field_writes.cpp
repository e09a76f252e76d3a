#include "behaviours/field_writes.h"

#include <charconv>
#include <cstdio>

namespace kr {

void put_field_float(FieldMap& fields, const std::string& name, double value) {
    // to_chars' fixed form with six decimals is "%f" to the letter, without the locale's cost.
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (error == std::errc{}) {
        fields[name].assign(text, end);
        return;
    }
    std::string wide(size_t(std::snprintf(nullptr, 0, "%f", value)), '\0');  // beyond 1e57
    std::snprintf(wide.data(), wide.size() + 1, "%f", value);
    fields[name] = std::move(wide);
}

void put_field_int(FieldMap& fields, const std::string& name, long long value) {
    fields[name] = std::to_string(value);
}

void put_field_flag(FieldMap& fields, const std::string& name, bool value) { fields[name] = value ? "1" : "0"; }

}  // namespace kr
