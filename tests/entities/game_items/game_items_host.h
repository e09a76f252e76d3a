#pragma once
// An entity runtime host of the orb, inventory, ghost and stash functions over
// a small archive, with a second host that has no entity world.
#include <map>
#include <memory>
#include <string>

#include "../component_api/component_api_host.h"
#include "../entity_test_support.h"
#include "entities/entity_api_tables.h"
#include "entities/entity_runtime.h"
#include "lua/lua_host.h"

namespace kr::test {

inline void bind_item_tables(LuaHost& host) {
    for (auto table : {game_orbs_api, game_ghost_api, game_stash_api})
        bind_api(host, LuaHostKind::EntityRuntime, ApiFamily::Game, table());
    bind_api(host, LuaHostKind::EntityRuntime, ApiFamily::Entity, entity_api());
}

struct ItemsHost {
    explicit ItemsHost(const std::map<std::string, std::string>& files = {}) : wak(make_archive(files)) {
        bind_item_tables(host);
        bind_item_tables(bare);
    }

    // The results of a Lua expression list, each through tostring, joined by ",".
    std::string show(const std::string& expression, LuaHost* on = nullptr) {
        return lua_results(on ? *on : host, expression);
    }
    void run(const std::string& text) {
        std::string error;
        EXPECT_TRUE(host.run_string(text, "test", &error)) << error;
    }
    std::string field(int component, const std::string& name) {
        const auto& fields = rt->find_component(component)->fields;
        auto it = fields.find(name);
        return it == fields.end() ? "<absent>" : it->second;
    }

    std::unique_ptr<Wak> wak;
    SeedState seed;
    LuaHost host{*wak, &seed};
    std::unique_ptr<EntityRuntime> rt = make_entity_runtime(*wak, host);
    LuaHost bare{*wak, &seed};
};

}  // namespace kr::test
