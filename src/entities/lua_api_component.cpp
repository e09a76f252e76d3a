// The entity family's component functions: plain, typed and pair reads and
// writes of component fields, object members, owner, enabled state, type name
// and tags. Field reads and writes act on the host's recorded spawns when it
// has no entity world; the rest then give their defaults.
#include <cmath>
#include <cstdlib>

#include <lua.hpp>

#include "entities/component_api_bodies.h"
#include "entities/entity_api_tables.h"
#include "lua/api_args.h"
#include "lua/entity_world.h"
#include "lua/lua_host.h"
#include "lua/lval.h"

namespace kr {

namespace {

// The component id is argument 1 in every function here, and 0 stands in when it cannot be read.
int id_arg(lua_State* L) { return lua_int_arg_or(L, 1, 0); }
std::string string_arg(lua_State* L, int index) { return lua_string_arg_or(L, index, std::string()); }

void push_text(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

// The plain read: the field's text, or none when the read gave no text.
bool plain_text(LuaHost* host, lua_State* L, std::string& text) {
    // The last argument false asks for the field as text; the typed reads below pass true. Type 3
    // marks text, and any other result leaves the caller's string untouched, so a caller that
    // starts with an empty string still has one after a failed read.
    LVal v = get_component_field_lval(*host, id_arg(L), string_arg(L, 2), false);
    if (v.type != 3) return false;
    text = std::move(v.str_value);
    return true;
}

// atof reads the leading number and gives 0 where there is none, so "12.5" becomes 12.5 while
// "true" and an empty text become 0. A field without text gives 0 too, which makes it look the
// same as a stored zero.
double plain_number(LuaHost* host, lua_State* L) {
    std::string text;
    return plain_text(host, L, text) ? std::atof(text.c_str()) : 0;
}

// The object member's field name, "O.F", from arguments 2 and 3.
std::string member_field(lua_State* L) { return string_arg(L, 2) + "." + string_arg(L, 3); }

// The result of plain_text is ignored on purpose of the return value: a field without text comes
// back as the empty string, not as nil.
int component_get_value(LuaHost* host, lua_State* L) {
    std::string text;
    plain_text(host, L, text);
    push_text(L, text);
    return 1;
}

int component_get_value_bool(LuaHost* host, lua_State* L) {
    std::string text;
    // Just the exact texts "1" and "true" count as true; "1.0" or "True" read as false, as does a
    // field without text.
    lua_pushboolean(L, plain_text(host, L, text) && (text == "1" || text == "true"));
    return 1;
}

int component_get_value_float(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, plain_number(host, L));
    return 1;
}

int component_get_value_int(LuaHost* host, lua_State* L) {
    // floor rounds towards minus infinity instead of cutting the fraction off: "2.7" gives 2 and
    // "-1.5" gives -2.
    lua_pushnumber(L, std::floor(plain_number(host, L)));
    return 1;
}

// The typed read tries the field itself first, then its two halves, then the mVelocity default,
// and gives nil last. The number of Lua results therefore depends on the field: two for a pair,
// one otherwise.
int component_get_value2(LuaHost* host, lua_State* L) {
    const int id = id_arg(L);
    const std::string field = string_arg(L, 2);
    const LVal v = get_component_field_lval(*host, id, field, true);
    if (v.type != 0) {
        push_lval(L, v);
        return 1;
    }
    // A pair has no value under its own name, just under its halves. For a field "offset" the loop
    // asks for "offset.x" and, failing that, for "offset.min".
    static constexpr const char* kPairs[][2] = {{".x", ".y"}, {".min", ".max"}};
    for (const auto& pair : kPairs) {
        const LVal first = get_component_field_lval(*host, id, field + pair[0], true);
        // The first half alone decides whether the pair exists. Once it does, the second half is
        // pushed whatever its read gave, so the result count stays at two.
        if (first.type == 0) continue;
        push_lval(L, first);
        push_lval(L, get_component_field_lval(*host, id, field + pair[1], true));
        return 2;
    }
    // A velocity that was not found is given as two zeros, so a script that unpacks it into two
    // variables can calculate with both.
    if (field == "mVelocity") {
        lua_pushnumber(L, 0);
        lua_pushnumber(L, 0);
        return 2;
    }
    lua_pushnil(L);
    return 1;
}

int component_set_value(LuaHost* host, lua_State* L) {
    // The new value is turned into text before it is stored, whatever its Lua type;
    // component_set_value2 below keeps the type instead.
    set_component_field_from_lval(*host, id_arg(L), string_arg(L, 2), LVal::string(lua_to_std_string(L, 3)));
    return 0;
}

int component_set_value2(LuaHost* host, lua_State* L) {
    const int id = id_arg(L);
    const std::string field = string_arg(L, 2);
    // A fourth argument makes this a pair write only when the field has no value of its own. If
    // the plain field can be read, argument 3 is stored in it and argument 4 is ignored.
    if (lua_gettop(L) >= 4 && get_component_field_lval(*host, id, field, true).type == 0) {
        // An existing ".min" selects the range halves. Otherwise the write goes to ".x" and ".y",
        // also when neither half can be read yet.
        const bool range = get_component_field_lval(*host, id, field + ".min", true).type != 0;
        set_component_field_from_lval(*host, id, field + (range ? ".min" : ".x"), lua_to_lval(L, 3));
        set_component_field_from_lval(*host, id, field + (range ? ".max" : ".y"), lua_to_lval(L, 4));
        return 0;
    }
    set_component_field_from_lval(*host, id, field, lua_to_lval(L, 3));
    return 0;
}

int component_get_value_vector2(LuaHost* host, lua_State* L) {
    // Each pass pushes exactly one number, x before y, which is what the fixed result count of two
    // relies on. A half that is not a number (type 2), or a host without a world, counts as 0.
    for (const char* suffix : {".x", ".y"}) {
        double x = 0;
        if (host->world) {
            const LVal v = host->world->get_component_value(id_arg(L), string_arg(L, 2) + suffix, true);
            if (v.type == 2) x = v.num_value;
        }
        lua_pushnumber(L, x);
    }
    return 2;
}

int component_set_value_vector2(LuaHost* host, lua_State* L) {
    const int id = id_arg(L);
    const std::string field = string_arg(L, 2);
    // Both halves are written on every call, so a missing argument 3 or 4 stores 0 in its half
    // instead of leaving the old value.
    set_component_field_from_lval(*host, id, field + ".x", LVal::number(lua_number_arg_or(L, 3, 0)));
    set_component_field_from_lval(*host, id, field + ".y", LVal::number(lua_number_arg_or(L, 4, 0)));
    return 0;
}

int component_object_get_value(LuaHost* host, lua_State* L) {
    LVal v;
    // Without a world v keeps its default, and any result that is not text is pushed as the empty
    // string.
    if (host->world) v = host->world->get_component_value(id_arg(L), member_field(L), false);
    push_text(L, v.type == 3 ? v.str_value : std::string());
    return 1;
}

// The typed counterpart of the read above: the value is pushed with its own type instead of being
// reduced to text.
int component_object_get_value2(LuaHost* host, lua_State* L) {
    LVal v;
    if (host->world) v = host->world->get_component_value(id_arg(L), member_field(L), true);
    push_lval(L, v);
    return 1;
}

// Arguments 2 and 3 together name the member, so the value is argument 4 here, not 3 as in
// component_set_value.
int component_object_set_value(LuaHost* host, lua_State* L) {
    if (host->world)
        host->world->set_component_value(id_arg(L), member_field(L), LVal::string(lua_to_std_string(L, 4)));
    return 0;
}

int component_object_set_value2(LuaHost* host, lua_State* L) {
    // The member write shares the path of the plain typed write, but the world test comes first,
    // so a host without a world changes nothing here.
    if (host->world) set_component_field_from_lval(*host, id_arg(L), member_field(L), lua_to_lval(L, 4));
    return 0;
}

int component_get_entity(LuaHost* host, lua_State* L) {
    // 0 stands for no owner when there is no world to ask.
    lua_pushnumber(L, host->world ? host->world->component_entity(id_arg(L)) : 0);
    return 1;
}

int component_get_is_enabled(LuaHost* host, lua_State* L) {
    // The test of the world comes first in the && so that the call is not made through a null
    // pointer; without a world the answer is false.
    lua_pushboolean(L, host->world && host->world->is_component_enabled(id_arg(L)));
    return 1;
}

int component_get_type_name(LuaHost* host, lua_State* L) {
    push_text(L, host->world ? host->world->component_type_name(id_arg(L)) : std::string());
    return 1;
}

int component_has_tag(LuaHost* host, lua_State* L) {
    lua_pushboolean(L, host->world && host->world->component_has_tag(id_arg(L), string_arg(L, 2)));
    return 1;
}

int component_add_tag(LuaHost* host, lua_State* L) {
    if (host->world) host->world->add_component_tag(id_arg(L), string_arg(L, 2));
    return 0;
}

// Maps each name to its body. The two MetaCustom names share the plain text read and write, so
// they follow the same rules as ComponentGetValue and ComponentSetValue.
constexpr ApiBinding kComponentApi[] = {
    {"ComponentGetIsEnabled", component_get_is_enabled},
    {"ComponentGetTypeName", component_get_type_name},
    {"ComponentGetEntity", component_get_entity},
    {"ComponentHasTag", component_has_tag},
    {"ComponentGetValue", component_get_value},
    {"ComponentGetValue2", component_get_value2},
    {"ComponentGetValueInt", component_get_value_int},
    {"ComponentGetValueFloat", component_get_value_float},
    {"ComponentGetValueBool", component_get_value_bool},
    {"ComponentSetValue", component_set_value},
    {"ComponentSetValue2", component_set_value2},
    {"ComponentObjectGetValue", component_object_get_value},
    {"ComponentObjectGetValue2", component_object_get_value2},
    {"ComponentObjectSetValue", component_object_set_value},
    {"ComponentObjectSetValue2", component_object_set_value2},
    {"ComponentSetValueVector2", component_set_value_vector2},
    {"ComponentGetValueVector2", component_get_value_vector2},
    {"ComponentAddTag", component_add_tag},
    {"ComponentGetMetaCustom", component_get_value},
    {"ComponentSetMetaCustom", component_set_value},
};

}  // namespace

// The span points into the constant table above, which lives as long as the program, so callers
// may keep it.
std::span<const ApiBinding> component_api() { return kComponentApi; }

}  // namespace kr
