/*
 * Serves script calls on components from one of two stores: the entity world when the host has
 * one, otherwise the spawns the host has recorded. Values from Lua are turned into field texts on
 * the way in, and the typed read turns them back into numbers where the text allows it. Recorded
 * components get ids from the host's spawn counter, and a reference kept under that id leads later
 * field calls back to the record. The card file lookup stands apart and reads only the Lua state.
 */
#include "entities/component_api_bodies.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include <lua.hpp>

#include "entities/host_runtime.h"
#include "entities/value_text.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

constexpr const char* kDefaultCardFile = "data/entities/misc/custom_cards/action.xml";

// The most recent recorded spawn with this id; null when none has it.
SpawnRecord* find_spawn_record(LuaHost& host, int entity) {
    // Walks from the newest record to the oldest, so a repeated id resolves to its latest spawn.
    for (auto it = host.spawns.rbegin(); it != host.spawns.rend(); ++it)
        if (it->id == entity) return &*it;
    return nullptr;
}

std::string value_text_of_slot(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "1" : "0";
    case LUA_TNUMBER: {
        char buf[32];
        // "%g" keeps six significant digits: 0.1234567 becomes "0.123457" and 1234567 becomes
        // "1.23457e+06".
        std::snprintf(buf, sizeof buf, "%g", lua_tonumber(L, index));
        return buf;
    }
    case LUA_TSTRING: {
        size_t len = 0;
        const char* s = lua_tolstring(L, index, &len);
        return std::string(s, len);
    }
    default: return {};
    }
}

// The string-keyed entries of the table at the index, as field texts.
std::map<std::string, std::string> field_map_of_table(lua_State* L, int index) {
    std::map<std::string, std::string> fields;
    if (!lua_istable(L, index)) return fields;
    lua_pushnil(L);
    // The index has to be a positive one, since the key and value pushed here would shift what a
    // negative index refers to.
    while (lua_next(L, index) != 0) {
        // Testing the type first matters: lua_tolstring would turn a number key into a string in
        // place, and lua_next could then lose its way.
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t len = 0;
            const char* key = lua_tolstring(L, -2, &len);
            fields[std::string(key, len)] = value_text_of_slot(L, -1);
        }
        // Pops the value only; the key stays because lua_next continues from it.
        lua_pop(L, 1);
    }
    return fields;
}

// The text of a raw field of the table on the top of the stack, when it is
// text (a number as its Lua text); the stack is left as it was.
bool raw_text_field(lua_State* L, const char* name, bool number_counts, std::string& out) {
    lua_pushstring(L, name);
    // A raw read, so no metamethod runs. The table is at -2 now that the name lies above it.
    lua_rawget(L, -2);
    const int type = lua_type(L, -1);
    const bool text = type == LUA_TSTRING || (number_counts && type == LUA_TNUMBER);
    if (text) {
        size_t len = 0;
        // Converting a number changes only the copy on the stack, not the table's own entry.
        const char* s = lua_tolstring(L, -1, &len);
        out.assign(s, len);
    }
    lua_pop(L, 1);
    return text;
}

}  // namespace

int entity_get_component_ids(LuaHost* host, lua_State* L, bool first_only, bool include_disabled) {
    const int entity = lua_int_arg_or(L, 1, 0);
    const std::string type = lua_string_arg_or(L, 2, std::string());
    const std::string tag = lua_string_arg_or(L, 3, std::string());
    // The request for disabled components reaches the world only; the lookup in recorded spawns
    // takes no such flag.
    const std::vector<int> ids = host->world ? host->world->get_components(entity, type, tag, include_disabled)
                                             : host->spawn_component_ids(entity, type, tag);
    if (ids.empty())
        lua_pushnil(L);
    else if (first_only)
        lua_pushnumber(L, ids.front());
    else
        push_int_list(L, ids);
    return 1;
}

int add_component_from_table(LuaHost* host, lua_State* L) {
    const int entity = lua_int_arg_or(L, 1, 0);
    std::string type = lua_string_arg_or(L, 2, std::string());
    std::map<std::string, std::string> fields = field_map_of_table(L, 3);
    if (host->world) {
        lua_pushnumber(L, host->world->add_component(entity, type, fields));
        return 1;
    }
    SpawnRecord* record = find_spawn_record(*host, entity);
    if (!record) {
        lua_pushnil(L);
        return 1;
    }
    // The id names the new component, so the field functions reach it as they
    // reach the ids the EntityGetComponent variants hand out.
    const int id = host->next_spawn_id++;
    // The index is taken before the append: with 3 components recorded, the new one gets index 3.
    // The type must also be copied here, before the next line moves it away.
    host->spawn_components[id] = SpawnComponentRef{entity, int32_t(record->components.size()), type};
    record->components.push_back(ComponentDef{std::move(type), std::move(fields)});
    lua_pushnumber(L, id);
    return 1;
}

std::string custom_card_file(lua_State* L, const std::string& action_id) {
    const int top = lua_gettop(L);
    std::string file;
    lua_pushstring(L, "actions");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        const int n = int(lua_objlen(L, -1));
        // An entry with the right id but an empty or non-text file does not end the search; a
        // later entry with the same id can still supply one.
        for (int i = 1; i <= n && file.empty(); ++i) {
            lua_rawgeti(L, -1, i);
            std::string id, custom;
            if (lua_istable(L, -1) && raw_text_field(L, "id", true, id) && id == action_id &&
                raw_text_field(L, "custom_xml_file", false, custom))
                file = std::move(custom);
            lua_pop(L, 1);
        }
    }
    // Restores the height saved on entry, whether "actions" was a table or not.
    lua_settop(L, top);
    return file.empty() ? std::string(kDefaultCardFile) : file;
}

bool append_spawn_component(LuaHost& host, int entity, ComponentDef&& def) {
    // Moved out before the lookup, so the caller's definition is used up even when no record is
    // found.
    ComponentDef taken = std::move(def);
    SpawnRecord* record = find_spawn_record(host, entity);
    if (!record) return false;
    record->components.push_back(std::move(taken));
    return true;
}

double component_value_number(LuaHost& host, int component, const std::string& field) {
    if (!host.world) return 0;
    const LVal v = host.world->get_component_value(component, field, false);
    // Type 3 is text. atof takes the leading number, so "12abc" gives 12 and "abc" gives 0.
    return v.type == 3 ? std::atof(v.str_value.c_str()) : 0;
}

std::vector<std::string> component_vector_field(LuaHost& host, lua_State* L, bool& found) {
    found = false;
    EntityRuntime* runtime = runtime_of(&host);
    if (!runtime) return {};
    const ComponentRecord* c = runtime->find_component(lua_int_arg_or(L, 1, 0));
    if (!c) return {};
    // Looks at stored fields only; a schema default does not count as found.
    auto it = c->fields.find(lua_string_arg_or(L, 2, std::string()));
    if (it == c->fields.end()) return {};
    found = true;
    return split_string(it->second, ',');
}

// The two stores can type the same text differently: for a field is_pickable holding "1" the world
// returns a boolean, while a recorded spawn returns the number 1, since this path knows only
// numbers and strings.
LVal get_component_field_lval(LuaHost& host, int component, const std::string& field, bool typed) {
    if (host.world) return host.world->get_component_value(component, field, typed);
    std::string text;
    if (!host.get_spawn_component_value(component, field, text)) return LVal{};
    double x = 0;
    if (typed && text_to_number(text, x)) return LVal::number(x);
    return LVal::string(std::move(text));
}

}  // namespace kr
