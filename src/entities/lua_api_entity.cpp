// The entity family's bodies for entities, hierarchy, names, tags and the
// entity's component lists. With the host's entity world they act on it;
// without one the loads become the host's recorded spawns and every other
// body answers its default and changes nothing.
#include <lua.hpp>

#include "entities/component_api_bodies.h"
#include "entities/entity_api_tables.h"
#include "lua/api_args.h"
#include "lua/entity_world.h"
#include "lua/lua_host.h"
#include "lua/lval.h"

namespace kr {

namespace {

int id_arg(lua_State* L, int index) { return lua_int_arg_or(L, index, 0); }
std::string text_arg(lua_State* L, int index) { return lua_string_arg_or(L, index, std::string()); }

int api_EntityCreateNew(LuaHost* host, lua_State* L) {
    // 0 is the entity id for "none" throughout these bodies, so a script can test the result in
    // the same way with or without a world.
    lua_pushnumber(L, host->world ? host->world->create_entity(text_arg(L, 1)) : 0);
    return 1;
}

// An entity load of a host without a world: a recorded spawn of kind 0 with
// the host's next spawn id, which is returned.
int record_entity_load(LuaHost& host, const std::string& file, double x, double y) {
    SpawnRecord r;
    r.kind = 0;
    r.file = file;
    r.x = x;
    r.y = y;
    r.id = host.next_spawn_id++;
    // The id is copied out first because the record is moved away on the next line.
    const int id = r.id;
    host.record_spawn(std::move(r));
    return id;
}

// Missing coordinates load the file at 0, 0. Three script names lead here, and this body does not
// tell them apart.
int api_EntityLoad(LuaHost* host, lua_State* L) {
    const std::string file = text_arg(L, 1);
    const double x = lua_number_arg_or(L, 2, 0.0);
    const double y = lua_number_arg_or(L, 3, 0.0);
    lua_pushnumber(L, host->world ? host->world->load_entity(file, x, y) : record_entity_load(*host, file, x, y));
    return 1;
}

// A spell-card item for the action: its card file loaded with the action id
// in its ItemActionComponent and as its name; without a world a recorded
// spawn of the card file with that component patch.
int api_CreateItemActionEntity(LuaHost* host, lua_State* L) {
    const std::string action = lua_to_std_string(L, 1);
    // The action text is passed on just when argument 1 is a real Lua string; for a number or nil
    // the card file is chosen with an empty action, while the patch below still carries the
    // converted text.
    const std::string file = custom_card_file(L, lua_type(L, 1) == LUA_TSTRING ? action : std::string());
    const double x = lua_number_arg_or(L, 2, 0.0);
    const double y = lua_number_arg_or(L, 3, 0.0);
    ComponentDef patch;
    patch.type = "=ItemActionComponent";
    patch.attrs["action_id"] = action;
    if (!host->world) {
        // The spawn has to be recorded first: its id tells append_spawn_component which record
        // receives the patch.
        const int id = record_entity_load(*host, file, x, y);
        append_spawn_component(*host, id, std::move(patch));
        lua_pushnumber(L, id);
        return 1;
    }
    IEntityWorld& world = *host->world;
    const int e = world.load_entity_with(file, x, y, {patch});
    // A load that gives 0 skips the component and name steps, and the 0 is returned to the script.
    if (e != 0) {
        // Disabled components are searched too. Otherwise a card whose action component is
        // disabled would get a second one.
        const std::vector<int> cards = world.get_components(e, "ItemActionComponent", "", true);
        const int card = cards.empty() ? world.add_component(e, "ItemActionComponent", {}) : cards.front();
        // The id is written even though the patch already carried it, because a component added on
        // the line above starts without attributes.
        world.set_component_value(card, "action_id", LVal::string(std::string(action)));
        world.set_name(e, action);
    }
    lua_pushnumber(L, e);
    return 1;
}

// The four component lookups differ just in the two flags: the first asks for a single component
// instead of the list, the second takes in disabled ones.
int api_EntityGetComponent(LuaHost* host, lua_State* L) { return entity_get_component_ids(host, L, false, false); }
int api_EntityGetComponentIncludingDisabled(LuaHost* host, lua_State* L) {
    return entity_get_component_ids(host, L, false, true);
}
int api_EntityGetFirstComponent(LuaHost* host, lua_State* L) { return entity_get_component_ids(host, L, true, false); }
int api_EntityGetFirstComponentIncludingDisabled(LuaHost* host, lua_State* L) {
    return entity_get_component_ids(host, L, true, true);
}

int api_EntityLoadToEntity(LuaHost* host, lua_State* L) {
    // The file comes first and the entity that receives it second.
    if (host->world) host->world->load_to_entity(text_arg(L, 1), id_arg(L, 2));
    return 0;
}

int api_EntityKill(LuaHost* host, lua_State* L) {
    if (host->world) host->world->kill_entity(id_arg(L, 1));
    return 0;
}

int api_EntityGetIsAlive(LuaHost* host, lua_State* L) {
    // Without a world no entity counts as alive.
    lua_pushboolean(L, host->world && host->world->is_alive(id_arg(L, 1)));
    return 1;
}

int api_EntityAddChild(LuaHost* host, lua_State* L) {
    if (host->world) host->world->add_child(id_arg(L, 1), id_arg(L, 2));
    return 0;
}

int api_EntityRemoveFromParent(LuaHost* host, lua_State* L) {
    if (host->world) host->world->remove_from_parent(id_arg(L, 1));
    return 0;
}

int api_EntityGetParent(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, host->world ? host->world->get_parent(id_arg(L, 1)) : 0);
    return 1;
}

// The topmost ancestor, at most this many levels up.
constexpr int kMaxRootDepth = 64;

// Climbs from parent to parent until there is none. An entity without a parent is its own root,
// and without a world the given id comes back unchanged.
int api_EntityGetRootEntity(LuaHost* host, lua_State* L) {
    int e = id_arg(L, 1);
    if (host->world) {
        // The limit makes the walk end even if the parents form a loop. In a chain of 70 ancestors
        // it would stop at the 64th, not at the top.
        for (int depth = 0; depth < kMaxRootDepth; ++depth) {
            const int p = host->world->get_parent(e);
            // 0 or a negative id means there is no parent; e then still holds the last real
            // entity.
            if (p <= 0) break;
            e = p;
        }
    }
    lua_pushnumber(L, e);
    return 1;
}

// An entity without children gives nil, not an empty table, so a script has to test the result
// before going through it. A host without a world gives the same nil.
int api_EntityGetAllChildren(LuaHost* host, lua_State* L) {
    const std::vector<int> children = host->world ? host->world->get_children(id_arg(L, 1)) : std::vector<int>();
    if (children.empty())
        lua_pushnil(L);
    else
        push_int_list(L, children);
    return 1;
}

// A text the world keeps per entity; the empty text without a world.
int push_entity_text(LuaHost* host, lua_State* L, std::string (IEntityWorld::*read)(int)) {
    // The reader is passed as a member pointer, so name, filename and tags share one world test
    // and one push. Pushing with the length keeps the whole text, even with a zero byte in it.
    const std::string text = host->world ? (host->world->*read)(id_arg(L, 1)) : std::string();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// A change of an entity by a text (its name or one tag); nothing without a world.
int change_entity_by_text(LuaHost* host, lua_State* L, void (IEntityWorld::*change)(int, const std::string&)) {
    // Argument 1 is the entity and argument 2 the text for each of the three changes. A missing
    // text is passed on as the empty string.
    if (host->world) (host->world->*change)(id_arg(L, 1), text_arg(L, 2));
    return 0;
}

int api_EntityGetName(LuaHost* host, lua_State* L) { return push_entity_text(host, L, &IEntityWorld::get_name); }
int api_EntityGetFilename(LuaHost* host, lua_State* L) {
    return push_entity_text(host, L, &IEntityWorld::get_filename);
}
int api_EntityGetTags(LuaHost* host, lua_State* L) { return push_entity_text(host, L, &IEntityWorld::get_tags); }
int api_EntitySetName(LuaHost* host, lua_State* L) { return change_entity_by_text(host, L, &IEntityWorld::set_name); }
int api_EntityAddTag(LuaHost* host, lua_State* L) { return change_entity_by_text(host, L, &IEntityWorld::add_tag); }
int api_EntityRemoveTag(LuaHost* host, lua_State* L) {
    return change_entity_by_text(host, L, &IEntityWorld::remove_tag);
}

int api_EntityHasTag(LuaHost* host, lua_State* L) {
    // Without a world the answer is false, and the tag is not looked up.
    lua_pushboolean(L, host->world && host->world->has_tag(id_arg(L, 1), text_arg(L, 2)));
    return 1;
}

int api_EntityGetAllComponents(LuaHost* host, lua_State* L) {
    // Disabled components are listed too. Unlike the children above, an empty result is pushed as
    // an empty list, not as nil.
    push_int_list(L, host->world ? host->world->get_components(id_arg(L, 1), "", "", true) : std::vector<int>());
    return 1;
}

int api_EntityRemoveComponent(LuaHost* host, lua_State* L) {
    // The component id in argument 2 is enough; the entity in argument 1 is not read, so nothing
    // here checks that the component belongs to it.
    if (host->world) host->world->remove_component(id_arg(L, 2));
    return 0;
}

int api_EntitySetComponentIsEnabled(LuaHost* host, lua_State* L) {
    // Lua's truth rules apply: nil, false or a missing argument 3 disables the component, while
    // any other value, the number 0 included, enables it. The entity in argument 1 is not read.
    if (host->world) host->world->set_component_enabled(id_arg(L, 2), lua_toboolean(L, 3) != 0);
    return 0;
}

int api_EntitySetComponentsWithTagEnabled(LuaHost* host, lua_State* L) {
    if (!host->world) return 0;
    const bool enabled = lua_toboolean(L, 3) != 0;
    // The search has to include disabled components, or a call that enables a tag would not find
    // the ones it is meant to switch on.
    for (int component : host->world->get_components(id_arg(L, 1), "", text_arg(L, 2), true))
        host->world->set_component_enabled(component, enabled);
    return 0;
}

}  // namespace

// Several names share a body: the three loads, and both forms of adding a component. The
// PhysicsGetComponentVelocity and GameGetIsTrailerModeEnabled entries use shared bodies that push
// a fixed answer. The table is static, so the returned span outlives the call.
std::span<const ApiBinding> entity_api() {
    static constexpr ApiBinding kBindings[] = {
        {"EntityLoad", api_EntityLoad},
        {"EntityLoadCameraBound", api_EntityLoad},
        {"EntityLoadEndGameItem", api_EntityLoad},
        {"EntityKill", api_EntityKill},
        {"EntityGetIsAlive", api_EntityGetIsAlive},
        {"EntityGetName", api_EntityGetName},
        {"EntitySetName", api_EntitySetName},
        {"EntityGetFilename", api_EntityGetFilename},
        {"EntityHasTag", api_EntityHasTag},
        {"EntityAddTag", api_EntityAddTag},
        {"EntityRemoveTag", api_EntityRemoveTag},
        {"EntityGetTags", api_EntityGetTags},
        {"EntityGetParent", api_EntityGetParent},
        {"EntityGetRootEntity", api_EntityGetRootEntity},
        {"EntityGetAllChildren", api_EntityGetAllChildren},
        {"EntityGetFirstComponent", api_EntityGetFirstComponent},
        {"EntityGetFirstComponentIncludingDisabled", api_EntityGetFirstComponentIncludingDisabled},
        {"EntityGetComponent", api_EntityGetComponent},
        {"EntityGetComponentIncludingDisabled", api_EntityGetComponentIncludingDisabled},
        {"EntityAddComponent", add_component_from_table},
        {"EntityAddComponent2", add_component_from_table},
        {"EntityRemoveComponent", api_EntityRemoveComponent},
        {"EntitySetComponentIsEnabled", api_EntitySetComponentIsEnabled},
        {"EntityAddChild", api_EntityAddChild},
        {"CreateItemActionEntity", api_CreateItemActionEntity},
        {"EntitySetComponentsWithTagEnabled", api_EntitySetComponentsWithTagEnabled},
        {"EntityGetAllComponents", api_EntityGetAllComponents},
        {"EntityRemoveFromParent", api_EntityRemoveFromParent},
        {"PhysicsGetComponentVelocity", lua_push_zero_pair},
        {"EntityCreateNew", api_EntityCreateNew},
        {"GameGetIsTrailerModeEnabled", lua_push_false},
        {"EntityLoadToEntity", api_EntityLoadToEntity},
    };
    return kBindings;
}

}  // namespace kr
