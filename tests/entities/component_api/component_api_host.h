#pragma once
// Hosts of the component functions: one on an entity runtime, one without an
// entity world (whose component fields are recorded spawns of a small crate
// file), and a reader of Lua results as text.
#include <lua.hpp>

#include <memory>
#include <string>

#include "../entity_test_support.h"
#include "entities/component_api_bodies.h"
#include "entities/entity_api_tables.h"
#include "entities/entity_runtime.h"
#include "lua/api_registry.h"
#include "lua/lua_host.h"

namespace kr::test {

inline void bind_component_tables(LuaHost& host) {
    // entity_api binds the component lists and additions over the shared bodies.
    for (auto table : {entity_api, component_api, entity_inventory_api})
        bind_api(host, LuaHostKind::EntityRuntime, ApiFamily::Entity, table());
    bind_api(host, LuaHostKind::EntityRuntime, ApiFamily::Game, component_game_api());
}

// The results of a Lua expression list, each as tostring gives it, joined by ",".
inline std::string lua_results(LuaHost& host, const std::string& expressions) {
    lua_State* L = host.L;
    const int top = lua_gettop(L);
    std::string out;
    if (luaL_loadstring(L, ("return " + expressions).c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        out = std::string("error: ") + lua_tostring(L, -1);
    } else {
        for (int i = top + 1; i <= lua_gettop(L); ++i) {
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            out += (i > top + 1 ? "," : "") + std::string(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return out;
}

// The Lua text with every "$id" replaced by the id.
inline std::string with_id(std::string lua, int id) {
    for (size_t at; (at = lua.find("$id")) != std::string::npos;) lua.replace(at, 3, std::to_string(id));
    return lua;
}

struct ComponentApiHosts {
    ComponentApiHosts() {
        bind_component_tables(host);
        bind_component_tables(bare);
    }

    std::string run(const std::string& expressions, bool world = true) {
        return lua_results(world ? host : bare, expressions);
    }
    // The stored text of a field, "<absent>" when the component lacks it.
    std::string field(int component, const std::string& name) {
        const auto& fields = rt->find_component(component)->fields;
        auto it = fields.find(name);
        return it == fields.end() ? "<absent>" : it->second;
    }
    // A recorded spawn of the crate in the host without a world.
    int record_crate() {
        SpawnRecord r;
        r.file = "data/entities/kr_crate.xml";
        r.id = bare.next_spawn_id++;
        bare.record_spawn(std::move(r));
        return bare.spawns.back().id;
    }

    std::unique_ptr<Wak> wak = make_archive({
        {"data/entities/kr_crate.xml",
         "<Entity><KrBoxComponent _tags=\"lid\" weight=\"5\"/><KrBoxComponent weight=\"6\"/></Entity>"},
    });
    SeedState seed;
    LuaHost host{*wak, &seed};
    std::unique_ptr<EntityRuntime> rt = make_entity_runtime(*wak, host);
    LuaHost bare{*wak, &seed};
    int entity = rt->create_entity("crate");
};

}  // namespace kr::test
