#pragma once
// An entity runtime host with this folder's game tables bound, a host of the
// same kind without an entity world, and the text of Lua results.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "entities/entity_api_tables.h"
#include "entities/entity_runtime.h"
#include "entities/entity_test_support.h"
#include "lua/lua_host.h"

namespace kr::test {

inline void bind_game_value_tables(LuaHost& host, LuaHostKind kind) {
    for (auto table : {game_values_api, game_bookkeeping_api, game_input_api, game_media_api})
        bind_api(host, kind, ApiFamily::Game, table());
}

// The results of a Lua call list, each through tostring, joined by " ".
inline std::string lua_results(LuaHost& host, const std::string& calls) {
    const std::string chunk = "local function pack(...) return {n = select('#', ...), ...} end\nlocal r = pack(" +
                              calls +
                              ")\nlocal t = {}\nfor i = 1, r.n do t[i] = tostring(r[i]) end\n"
                              "kr_results = table.concat(t, ' ')";
    std::string error;
    if (!host.run_string(chunk, "results", &error)) return "error: " + error;
    lua_getglobal(host.L, "kr_results");
    std::string out = lua_tostring(host.L, -1);
    lua_pop(host.L, 1);
    return out;
}

// Runs statements in the host; a script error fails the test.
inline void lua_exec(LuaHost& host, const std::string& statements) {
    std::string error;
    EXPECT_TRUE(host.run_string(statements, "statements", &error)) << error;
}

struct GameValuesHost : ::testing::Test {
    std::unique_ptr<Wak> wak = make_archive({{"data/scripts/empty.lua", ""}});
    SeedState seed;
    LuaHost host{*wak, &seed};
    std::unique_ptr<EntityRuntime> rt = make_entity_runtime(*wak, host);
    SeedState worldless_seed;
    LuaHost worldless{*wak, &worldless_seed};  // the mod host before it joins the world

    GameValuesHost() {
        bind_game_value_tables(host, LuaHostKind::EntityRuntime);
        bind_game_value_tables(worldless, LuaHostKind::Mod);
    }
    std::string run(const std::string& calls) { return lua_results(host, calls); }
    void exec(const std::string& statements) { lua_exec(host, statements); }
    // Runs the calls as the script of the component would.
    std::string run_in(int component, const std::string& calls) {
        rt->updated_entity = component ? rt->component_entity(component) : 0;
        rt->updated_component = component;
        std::string out = run(calls);
        rt->updated_entity = rt->updated_component = 0;
        return out;
    }
    std::string field(int component, const std::string& name) {
        const ComponentRecord* c = rt->find_component(component);
        if (!c) return "<absent>";
        auto it = c->fields.find(name);
        return it == c->fields.end() ? "<absent>" : it->second;
    }
};

}  // namespace kr::test
