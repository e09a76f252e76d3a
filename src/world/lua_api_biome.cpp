// The Biome family: the biome modifier script and the engine's hosts read and
// change the modifier table through its functions.
#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>

#include "data/wak.h"
#include "data/xml.h"
#include "lua/lua_host.h"
#include "lua/lval.h"
#include "world/biome_modifiers.h"
#include "world/world_api_tables.h"

namespace kr {

namespace {

// Every argument as text: booleans "1"/"0", strings and numbers their text, anything else "".
std::string lua_arg_text(lua_State* L, int index) {
    // Lua's own string conversion covers only strings and numbers, so booleans are turned into
    // text before it is tried.
    if (lua_type(L, index) == LUA_TBOOLEAN) return lua_toboolean(L, index) ? "1" : "0";
    return lua_to_std_string(L, index);
}

// A number when the whole non-empty text is one, else the text.
void push_file_value(lua_State* L, const std::string& text) {
    if (!text.empty()) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // strtod must have stopped at the terminator: "12" becomes a number, while "12abc" and "12
        // " stay text.
        if (end && *end == '\0') {
            lua_pushnumber(L, v);
            return;
        }
    }
    lua_pushstring(L, text.c_str());
}

// A host without an archive, a file that cannot be read and XML that does not parse all give null,
// which the getters turn into nil.
std::unique_ptr<XmlElement> read_biome_file(const LuaHost* host, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!host->wak || !host->wak->read(path, bytes)) return nullptr;
    try {
        return parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Tests the element itself before its children, so the first match in document order wins. The
// result points into the tree, so the document must stay alive while it is used.
const std::string* find_attr_depth_first(const XmlElement& e, const std::string& name) {
    if (const std::string* v = e.find_attr(name)) return v;
    for (const auto& c : e.children)
        if (const std::string* v = find_attr_depth_first(*c, name)) return v;
    return nullptr;
}

// Looks up without inserting, so asking about an unmodified biome leaves the table as it was.
const BiomeModifierEntry* entry_of(const std::string& path) {
    const auto& entries = biome_modifier_table().entries;
    auto it = entries.find(path);
    return it == entries.end() ? nullptr : &it->second;
}

// Appends instead of replacing, so repeated calls for one material and field all stay in call
// order. BiomeMaterialGetValue searches from the end, which makes the latest call win.
int api_BiomeMaterialSetValue(LuaHost*, lua_State* L) {
    biome_modifier_entry(lua_arg_text(L, 1))
        .material_settings.push_back({lua_arg_text(L, 2), lua_arg_text(L, 3), lua_arg_text(L, 4)});
    return 0;
}

int api_BiomeVegetationSetValue(LuaHost*, lua_State* L) {
    biome_modifier_entry(lua_arg_text(L, 1))
        .vegetation_settings.push_back({lua_arg_text(L, 2), lua_arg_text(L, 3), lua_arg_text(L, 4)});
    return 0;
}

int api_BiomeSetValue(LuaHost*, lua_State* L) {
    // A second call for the same field replaces the first value, unlike the appended material and
    // vegetation settings.
    biome_modifier_entry(lua_arg_text(L, 1)).values[lua_arg_text(L, 2)] = lua_arg_text(L, 3);
    return 0;
}

int api_BiomeObjectSetValue(LuaHost*, lua_State* L) {
    // Other object names are ignored before the entry is requested, so they leave no trace in the
    // table.
    if (lua_arg_text(L, 2) != "modifiers") return 0;
    BiomeModifierEntry& e = biome_modifier_entry(lua_arg_text(L, 1));
    e.has_modifiers = true;
    set_biome_value_field(e.biome_values, lua_arg_text(L, 3), lua_arg_text(L, 4));
    return 0;
}

// A value set earlier hides the file. It comes back as the string that was stored, whereas a
// numeric attribute from the file comes back as a number.
int api_BiomeGetValue(LuaHost* host, lua_State* L) {
    const std::string path = lua_arg_text(L, 1), field = lua_arg_text(L, 2);
    if (const BiomeModifierEntry* e = entry_of(path)) {
        auto it = e->values.find(field);
        if (it != e->values.end()) {
            lua_pushstring(L, it->second.c_str());
            return 1;
        }
    }
    std::unique_ptr<XmlElement> doc = read_biome_file(host, path);
    // The document stays in scope until the value is pushed, because v points into it.
    const std::string* v = doc ? find_attr_depth_first(*doc, field) : nullptr;
    if (v)
        push_file_value(L, *v);
    else
        lua_pushnil(L);
    return 1;
}

int api_BiomeMaterialGetValue(LuaHost* host, lua_State* L) {
    const std::string path = lua_arg_text(L, 1), material = lua_arg_text(L, 2), field = lua_arg_text(L, 3);
    if (const BiomeModifierEntry* e = entry_of(path)) {
        // Settings are searched newest first, so the last of several values for the same field is
        // returned.
        for (auto it = e->material_settings.rbegin(); it != e->material_settings.rend(); ++it)
            if (it->target == material && it->field == field) {
                lua_pushstring(L, it->value.c_str());
                return 1;
            }
    }
    std::unique_ptr<XmlElement> doc = read_biome_file(host, path);
    const XmlElement* list = doc ? doc->child("Materials") : nullptr;
    if (list) {
        std::vector<std::pair<int, const XmlElement*>> sorted;
        for (const auto& c : list->children)
            if (c->name == "MaterialComponent")
                sorted.push_back({std::atoi(c->attr("material_index", "0").c_str()), c.get()});
        // Components are ordered by index, a missing index counting as 0. The stable sort keeps
        // document order among equal indexes, the same order load_biome_material_rules uses.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [index, c] : sorted) {
            if (c->attr("material_name", "") != material) continue;
            if (const std::string* v = c->find_attr(field)) {
                push_file_value(L, *v);
                return 1;
            }
            // Only the first component with this name is asked; if it lacks the field the answer
            // is nil, even when a later component of that name has it.
            break;
        }
    }
    lua_pushnil(L);
    return 1;
}

}  // namespace

std::span<const ApiBinding> biome_api() {
    // Static storage keeps the returned span valid after the function returns.
    static constexpr ApiBinding kBindings[] = {
        {"BiomeMaterialSetValue", api_BiomeMaterialSetValue},
        {"BiomeMaterialGetValue", api_BiomeMaterialGetValue},
        {"BiomeVegetationSetValue", api_BiomeVegetationSetValue},
        {"BiomeSetValue", api_BiomeSetValue},
        {"BiomeGetValue", api_BiomeGetValue},
        {"BiomeObjectSetValue", api_BiomeObjectSetValue},
    };
    return kBindings;
}

}  // namespace kr
