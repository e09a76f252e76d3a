// The game family's component functions, which read the entity runtime's
// component records directly: member listings, comma-list fields, the tag
// set, tag removal and min/max range writes.
#include <lua.hpp>

#include "entities/component_api_bodies.h"
#include "entities/entity_api_tables.h"
#include "entities/host_runtime.h"
#include "lua/api_args.h"
#include "lua/lval.h"

namespace kr {

namespace {

// Null covers both a host without an entity runtime and an id that finds no component, so callers
// need a single test. The pointer leads to the runtime's own record, not to a copy.
const ComponentRecord* component_of(LuaHost* host, lua_State* L) {
    EntityRuntime* runtime = runtime_of(host);
    return runtime ? runtime->find_component(lua_int_arg_or(L, 1, 0)) : nullptr;
}

// The target table must be on top of the stack. After the two pushes it sits at -3, and lua_rawset
// pops key and value, leaving the table on top again for the next call.
void set_text_field(lua_State* L, const std::string& key, const std::string& text) {
    lua_pushlstring(L, key.data(), key.size());
    lua_pushlstring(L, text.data(), text.size());
    lua_rawset(L, -3);
}

// Lists the component's own fields as texts. Names that are empty, start with '_' or contain a '.'
// are left out, so "offset.x" does not appear here; dotted names are reached through
// component_object_get_members. An unknown component gives nil, not an empty table.
int component_get_members(LuaHost* host, lua_State* L) {
    const ComponentRecord* c = component_of(host, L);
    if (!c) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    for (const auto& [name, text] : c->fields)
        if (!name.empty() && name[0] != '_' && name.find('.') == std::string::npos) set_text_field(L, name, text);
    return 1;
}

// The fields are ordered by name, so all names starting with "O." lie next to each other:
// lower_bound finds the first, and the loop stops at the first name without the prefix.
int component_object_get_members(LuaHost* host, lua_State* L) {
    const ComponentRecord* c = component_of(host, L);
    const std::string prefix = lua_string_arg_or(L, 2, std::string()) + ".";
    bool any = false;
    if (c)
        for (auto it = c->fields.lower_bound(prefix); it != c->fields.end() && it->first.starts_with(prefix); ++it) {
            // The table is created at the first match, so an object without members, like an
            // unknown component, ends in the single nil below.
            if (!any) lua_newtable(L);
            any = true;
            // The prefix is cut off: with the object "config", the field "config.speed" is listed
            // as "speed".
            set_text_field(L, it->first.substr(prefix.size()), it->second);
        }
    if (!any) lua_pushnil(L);
    return 1;
}

int component_get_vector(LuaHost* host, lua_State* L) {
    bool found = false;
    // The found flag separates a missing field, which gives nil, from a list without elements,
    // which gives an empty table.
    const std::vector<std::string> elements = component_vector_field(*host, L, found);
    if (!found) {
        lua_pushnil(L);
        return 1;
    }
    const std::string type = lua_string_arg_or(L, 3, std::string());
    lua_createtable(L, int(elements.size()), 0);
    for (size_t i = 0; i < elements.size(); ++i) {
        push_value_typed(L, elements[i], type);
        // Lua lists start at 1, so element 0 goes to index 1. lua_rawseti pops the value and
        // leaves the table on top for the next element.
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

int component_get_vector_size(LuaHost* host, lua_State* L) {
    bool found = false;
    // The found flag is not looked at: a missing field and an empty list both have size 0.
    lua_pushnumber(L, double(component_vector_field(*host, L, found).size()));
    return 1;
}

int component_get_vector_value(LuaHost* host, lua_State* L) {
    bool found = false;
    const std::vector<std::string> elements = component_vector_field(*host, L, found);
    // The script's index counts from 0, unlike the table of component_get_vector: for three
    // elements 0 to 2 are valid, and -1 or 3 give nil. A missing index reads the first element.
    const int index = lua_int_arg_or(L, 4, 0);
    if (index < 0 || size_t(index) >= elements.size())
        lua_pushnil(L);
    else
        push_value_typed(L, elements[size_t(index)], lua_string_arg_or(L, 3, std::string()));
    return 1;
}

int component_get_tags(LuaHost* host, lua_State* L) {
    const ComponentRecord* c = component_of(host, L);
    if (!c) {
        lua_pushnil(L);
        return 1;
    }
    // The tags go out as one text with commas between them; nil is kept for an unknown component.
    const std::string tags = join_strings(c->tags, ',');
    lua_pushlstring(L, tags.data(), tags.size());
    return 1;
}

int component_remove_tag(LuaHost* host, lua_State* L) {
    EntityRuntime* runtime = runtime_of(host);
    ComponentRecord* c = runtime ? runtime->find_component(lua_int_arg_or(L, 1, 0)) : nullptr;
    if (!c) return 0;
    // The tags are held twice, as a set and as the "_tags" text. The text is rebuilt after the
    // erase so that both agree; a tag the component does not have leaves the set unchanged.
    c->tags.erase(lua_string_arg_or(L, 2, std::string()));
    c->fields["_tags"] = join_strings(c->tags, ',');
    return 0;
}

int component_set_value_value_range(LuaHost* host, lua_State* L) {
    if (!host->world) return 0;
    const int id = lua_int_arg_or(L, 1, 0);
    const std::string field = lua_string_arg_or(L, 2, std::string());
    // Both ends are written on each call, and a missing number stores 0. The order of the two is
    // not checked, so min may be larger than max.
    set_component_field_from_lval(*host, id, field + ".min", LVal::number(lua_number_arg_or(L, 3, 0)));
    set_component_field_from_lval(*host, id, field + ".max", LVal::number(lua_number_arg_or(L, 4, 0)));
    return 0;
}

// The Int name shares the body of the plain range write, so fractions are not rounded here.
constexpr ApiBinding kComponentGameApi[] = {
    {"ComponentSetValueValueRange", component_set_value_value_range},
    {"ComponentSetValueValueRangeInt", component_set_value_value_range},
    {"ComponentRemoveTag", component_remove_tag},
    {"ComponentGetTags", component_get_tags},
    {"ComponentGetVectorSize", component_get_vector_size},
    {"ComponentGetVectorValue", component_get_vector_value},
    {"ComponentGetVector", component_get_vector},
    {"ComponentGetMembers", component_get_members},
    {"ComponentObjectGetMembers", component_object_get_members},
};

}  // namespace

// The table has static storage, so the returned view stays valid.
std::span<const ApiBinding> component_game_api() { return kComponentGameApi; }

}  // namespace kr
