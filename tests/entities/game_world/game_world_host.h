#pragma once
// Fixture of the game family's world tests: an entity runtime on a real Lua
// host with the effect, body and probe tables bound, a cell read-back of our
// own at an origin away from 0, and a small material list by kind.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "../entity_test_support.h"
#include "entities/entity_api_tables.h"
#include "entities/entity_runtime.h"
#include "lua/lua_host.h"

namespace kr::test {

// Material indices of the fixture, by kind.
enum FixtureMaterial : uint32_t { kAir = 0, kWater = 1, kSand = 2, kSmoke = 3, kFire = 4, kRock = 5, kUnknown = 9 };

inline std::vector<LuaHost::MaterialBrief> fixture_briefs() {
    std::vector<LuaHost::MaterialBrief> briefs;
    for (auto [name, kind] : {std::pair{"air", 2}, {"water", 0}, {"sand", 1}, {"smoke", 2}, {"fire", 3}, {"rock", 4}}) {
        briefs.emplace_back();
        briefs.back().name = name;
        briefs.back().kind = kind;
    }
    return briefs;
}

inline void bind_world_tables(LuaHost& host) {
    for (auto table : {game_effects_api(), game_bodies_api(), game_probes_api()})
        bind_api(host, LuaHostKind::EntityRuntime, ApiFamily::Game, table);
}

// Runs `return <expression>` and gives each result as text: "nil", "true", "false" or the number by %.15g.
inline std::vector<std::string> lua_results(LuaHost& host, const std::string& expression) {
    lua_State* L = host.L;
    const int base = lua_gettop(L);
    const std::string code = "return " + expression;
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        std::string error = lua_tostring(L, -1);
        lua_settop(L, base);
        return {"error: " + error};
    }
    std::vector<std::string> out;
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
        switch (lua_type(L, i)) {
        case LUA_TNIL: out.push_back("nil"); break;
        case LUA_TBOOLEAN: out.push_back(lua_toboolean(L, i) ? "true" : "false"); break;
        case LUA_TNUMBER: {
            char text[40];
            std::snprintf(text, sizeof text, "%.15g", lua_tonumber(L, i));
            out.push_back(text);
            break;
        }
        case LUA_TTABLE: out.push_back("table"); break;
        default: out.push_back(lua_typename(L, lua_type(L, i)));
        }
    }
    lua_settop(L, base);
    return out;
}

// Runs `return <expression>` and gives each result as a double: booleans 1 or 0, anything else NaN.
inline std::vector<double> lua_numbers(LuaHost& host, const std::string& expression) {
    lua_State* L = host.L;
    const int base = lua_gettop(L);
    const std::string code = "return " + expression;
    std::vector<double> out;
    if (luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0)
        for (int i = base + 1; i <= lua_gettop(L); ++i)
            out.push_back(lua_type(L, i) == LUA_TBOOLEAN  ? double(lua_toboolean(L, i))
                          : lua_type(L, i) == LUA_TNUMBER ? lua_tonumber(L, i)
                                                          : std::nan(""));
    lua_settop(L, base);
    return out;
}

// A number as Lua source text that reads back to the same double.
inline std::string lua_number_text(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

struct GameWorldHost {
    std::unique_ptr<Wak> wak = make_archive({{"data/scripts/empty.lua", ""}});
    SeedState seed;
    LuaHost host{*wak, &seed};
    std::unique_ptr<EntityRuntime> rt = make_entity_runtime(*wak, host);
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kReadbackW) * kReadbackH, kAir);
    int32_t origin_x = -200, origin_y = -100;  // world cell of read-back word 0
    bool read_back = true;                     // false: no read-back yet

    GameWorldHost() {
        bind_world_tables(host);
        host.material_briefs = fixture_briefs;
        rt->hooks.cell_readback = [this] {
            CellReadback r;
            if (read_back) r.cells = cells;
            r.origin_x = origin_x;
            r.origin_y = origin_y;
            return r;
        };
    }
    // Fills the world cells x0..x1 x y0..y1 (inclusive) with a material; cells beyond the read-back are skipped.
    void fill(int x0, int y0, int x1, int y1, uint32_t material) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const int dx = x - origin_x, dy = y - origin_y;
                if (dx >= 0 && dx < kReadbackW && dy >= 0 && dy < kReadbackH)
                    cells[size_t(dy) * kReadbackW + size_t(dx)] = material | 0x00AB0000u;  // shade bits set
            }
    }
    std::vector<std::string> call(const std::string& expression) { return lua_results(host, expression); }
    std::vector<double> numbers(const std::string& expression) { return lua_numbers(host, expression); }
    CellReadback readback() { return rt->hooks.cell_readback(); }
};

// A host of the same kind without an entity world.
struct WorldlessHost {
    std::unique_ptr<Wak> wak = make_archive({{"data/scripts/empty.lua", ""}});
    SeedState seed;
    LuaHost host{*wak, &seed};
    WorldlessHost() { bind_world_tables(host); }
    std::vector<std::string> call(const std::string& expression) { return lua_results(host, expression); }
};

using Results = std::vector<std::string>;

}  // namespace kr::test
