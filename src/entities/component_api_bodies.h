#pragma once
// The entity family's shared component bodies and the operations other
// entity- and game-family bodies call: component lookups and additions (on the
// entity world, or on the host's recorded spawns without one), the spell-card
// file of an action, number and vector reads of component fields, and the
// typed field access every component function goes through.
#include <string>
#include <vector>

#include "lua/component_def.h"
#include "lua/lval.h"

struct lua_State;

namespace kr {

class LuaHost;

// Arguments entity id, component type, tag. With a world the entity's
// components of the type carrying the tag; without one the recorded spawn's.
// first_only pushes the first id or nil; otherwise nil for an empty list, else
// a table of the ids. Bodies of the four EntityGetComponent variants.
int entity_get_component_ids(LuaHost* host, lua_State* L, bool first_only, bool include_disabled);

// Arguments entity id, component type, field table (string keys only;
// booleans "1"/"0", numbers "%g", strings unchanged, anything else "").
// With a world pushes the new component's id (0 for an unknown entity);
// without one appends the component to the recorded spawn and pushes an id
// that names it for the component field functions, or nil when the entity
// was not recorded. Body of EntityAddComponent and EntityAddComponent2.
int add_component_from_table(LuaHost* host, lua_State* L);

// The custom_xml_file of the first entry of the global "actions" whose id is
// the action id and whose custom_xml_file is non-empty text; the default card
// file when there is none.
std::string custom_card_file(lua_State* L, const std::string& action_id);

// Appends the component to the most recent recorded spawn with this id; false
// when no record has the id. The definition is consumed either way.
bool append_spawn_component(LuaHost& host, int entity, ComponentDef&& def);

// atof of the untyped field text; 0 when the read is not text. World only.
double component_value_number(LuaHost& host, int component, const std::string& field);

// Argument 1 a component id, argument 2 a field name: the stored field's text
// split at ","; found is false (and the list empty) without a world, for an
// unknown component or a field that is not stored.
std::vector<std::string> component_vector_field(LuaHost& host, lua_State* L, bool& found);

// The field's value: the entity world's (typed or untyped) with a world; the
// recorded spawn's without one (typed: a number when strtod takes all of a
// non-empty text, else a string; untyped: the text); nil when not found.
LVal get_component_field_lval(LuaHost& host, int component, const std::string& field, bool typed);

}  // namespace kr
