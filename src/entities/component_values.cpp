// Script-facing reads and writes of component fields.
#include <array>
#include <string_view>

#include "entities/component_schema.h"
#include "entities/entity_runtime.h"
#include "entities/value_text.h"

namespace kr {

namespace {

// Fields whose name says they hold a boolean, so that a typed read of "0",
// "1", "true" or "false" gives one.
bool is_boolean_named(const std::string& field) {
    // These match by their opening letters only. "enable" has no underscore, so "enabled" and
    // "enable_x" match as well.
    static constexpr std::array<std::string_view, 13> prefixes = {
        "is_", "has_", "can_", "perk_", "play_", "stats_", "auto_", "enable", "do_", "use_", "ui_", "remove_", "kill_"};
    static constexpr std::array<std::string_view, 7> names = {"auto_pickup", "fixed_rotation", "centered",   "visible",
                                                              "additive",    "emissive",       "is_pickable"};
    for (std::string_view p : prefixes)
        if (std::string_view(field).starts_with(p)) return true;
    for (std::string_view n : names)
        if (field == n) return true;
    return false;
}

// The type codes used throughout are 0 for nil, 1 for boolean, 2 for number and 3 for text.
LVal string_value(std::string text) {
    LVal v;
    v.type = 3;
    v.str_value = std::move(text);
    return v;
}

LVal number_value(double x) {
    LVal v;
    v.type = 2;
    v.num_value = x;
    return v;
}

LVal bool_value(bool b) {
    LVal v;
    v.type = 1;
    v.bool_value = b;
    return v;
}

// The field's name decides about booleans and the text about the rest: "1" is true in is_pickable
// but the number 1 in hp, and "2" in is_pickable is the number 2.
LVal typed_present_value(const std::string& field, const std::string& text) {
    if (is_boolean_named(field) && (text == "0" || text == "1" || text == "true" || text == "false"))
        return bool_value(text == "1" || text == "true");
    double x = 0;
    if (text_to_number(text, x)) return number_value(x);
    return string_value(text);
}

// Here the schema letter decides, not the name. A default "12" with letter 's' stays text, while a
// stored "12" would be read as a number.
LVal typed_default_value(char letter, const std::string& text) {
    if (letter == 'b') return bool_value(text == "1" || text == "true");
    double x = 0;
    if (letter == 'n' && !text.empty() && text_to_number(text, x)) return number_value(x);
    return string_value(text);
}

}  // namespace

// A stored field wins over the schema default. An unknown component gives nil in both modes; a
// field that neither source knows gives nil when typed and empty text when untyped.
LVal EntityRuntime::get_component_value(int component, const std::string& field, bool typed) {
    const ComponentRecord* c = find_component(component);
    if (!c) return LVal{};
    auto it = c->fields.find(field);
    if (it != c->fields.end()) return typed ? typed_present_value(field, it->second) : string_value(it->second);
    const std::string* schema = component_schema_default(c->type, field);
    if (!schema) return typed ? LVal{} : string_value({});
    const std::string text = schema->substr(1);
    return typed ? typed_default_value((*schema)[0], text) : string_value(text);
}

void EntityRuntime::set_component_value(int component, const std::string& field, const LVal& value) {
    ComponentRecord* c = find_component(component);
    if (!c || value.type == 0) return;
    // The two index calls bracket the write: the first must see the old text to take it out, the
    // second the new text to put it in.
    index_field_value(*c, -1, field);
    // Creates the field when the component did not store it yet.
    std::string& text = c->fields[field];
    if (value.type == 1)
        text.assign(1, value.bool_value ? '1' : '0');
    else if (value.type == 2)
        text = number_to_text(value.num_value);
    else
        text = value.str_value;
    index_field_value(*c, +1, field);
    // Counts each write, even one that leaves the text the same.
    ++c->version;
    // Copied now because the callback below gets the owner's id and may remove the component.
    const int owner = c->entity;
    if (c->type == "VariableStorageComponent" && field == "name") {
        if (EntityRecord* e = find_entity(owner)) renew_stamp(*e);
    }
    if (callbacks.on_component_value_changed) {
        const std::string type = c->type;  // the callback may remove the component
        callbacks.on_component_value_changed(owner, type, field);
    }
}

}  // namespace kr
