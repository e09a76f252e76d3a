#pragma once
// The entity runtime's host of the benchmarks: a Lua host over the demo
// archive, its entity world, and the game-family tables a benchmark binds.
#include <initializer_list>
#include <memory>
#include <span>

#include "bench_wak.h"
#include "entities/entity_runtime.h"
#include "lua/api_registry.h"
#include "lua/lua_host.h"

namespace kr::bench {

struct EntityBenchHost {
    SeedState seed{1, 0};
    LuaHost host{bench_wak(), &seed};
    std::unique_ptr<EntityRuntime> runtime = make_entity_runtime(bench_wak(), host);

    explicit EntityBenchHost(std::initializer_list<std::span<const ApiBinding>> game_tables) {
        for (std::span<const ApiBinding> table : game_tables)
            bind_api(host, LuaHostKind::EntityRuntime, ApiFamily::Game, table);
    }
};

}  // namespace kr::bench
