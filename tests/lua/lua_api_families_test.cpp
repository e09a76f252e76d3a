/*
 * Checks the API binding tables against the registry of names, then checks what bind_api accepts.
 * A row of the registry is a name together with a family, and a name that no table binds stays a
 * stub that the host lists as unimplemented. bind_api takes a host kind, a family and a table, and
 * throws std::logic_error when they do not fit together. The second test binds onto one host step
 * by step, so its later checks depend on the earlier bindings.
 */
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lua/api_registry.h"
#include "lua/lua_api_tables.h"
#include "lua_test_game.h"
#include "world/world_api_tables.h"

namespace kr::test {
namespace {

// The label `table` only serves the failure messages; `family` is the one that each name in
// `bindings` must have a row under.
struct FamilyTable {
    const char* table;
    ApiFamily family;
    std::span<const ApiBinding> bindings;
};

// Every binding table there is, with the family it binds under.
std::vector<FamilyTable> all_tables() {
    return {
        {"core", ApiFamily::Core, core_api()},
        {"random", ApiFamily::Core, random_api()},
        {"mod", ApiFamily::Mod, mod_api()},
        {"biome", ApiFamily::Biome, biome_api()},
        {"biome_modifier", ApiFamily::BiomeModifier, biome_modifier_api()},
    };
}

// Returns the number of Lua results, as a C function must. The 7 tells a bound name from a stub,
// which gives nil.
int answer_seven(LuaHost*, lua_State* L) {
    lua_pushnumber(L, 7);
    return 1;
}

TEST(LuaApiFamilies, EveryRowBoundByOneTableOrAStub) {
    std::map<std::pair<std::string, ApiFamily>, int> rows;
    for (const ApiRow& row : api_rows()) ++rows[{row.name, row.family}];
    // A name may be a row of several families (a host's own replacement); each binds it once.
    std::map<std::pair<std::string, ApiFamily>, std::string> bound_by;
    // Counts bindings per name and family, so the core and random tables, both under Core, may not
    // share a name.
    std::map<std::pair<std::string, ApiFamily>, int> bound;
    for (const FamilyTable& t : all_tables())
        for (const ApiBinding& b : t.bindings) {
            EXPECT_NE(b.body, nullptr) << b.name;
            EXPECT_EQ(rows.count({b.name, t.family}), 1u) << t.table << " binds " << b.name << " outside its family";
            // emplace keeps the first entry, so on a clash it->second still names the table that
            // bound the name earlier.
            auto [it, fresh] = bound_by.emplace(std::pair{std::string(b.name), t.family}, t.table);
            EXPECT_TRUE(fresh) << b.name << " is bound by " << it->second << " and " << t.table;
            ++bound[{b.name, t.family}];
        }
    for (const auto& [row, count] : rows) {
        EXPECT_EQ(count, 1) << row.first << " is a row of its family " << count << " times";
        // Zero is allowed: operator[] adds a 0 for a row no table binds, and that row stays a
        // stub.
        EXPECT_LE(bound[row], 1) << row.first;
    }
}

TEST(LuaApiFamilies, BindingChecksKindAndFamily) {
    TestHost t;
    // Taken before binding, so the drop in the count shows how many stubs were replaced.
    const size_t stubs = t.host.unimplemented_api_names().size();
    bind_api(t.host, LuaHostKind::BiomeModifier, ApiFamily::Biome, biome_api());
    bind_api(t.host, LuaHostKind::BiomeModifier, ApiFamily::BiomeModifier, biome_modifier_api());
    // Of the modifier host's own two, only StatsGlobalGetValue was a stub: the core family binds the other.
    EXPECT_EQ(t.host.unimplemented_api_names().size(), stubs - biome_api().size() - 1);
    // In Lua nil == false is false, so a stub's nil would give 0 here and only a real false gives
    // 1.
    run_ok(t.host, "KR_V = GameIsModeFullyDeterministic() == false and 1 or 0");
    EXPECT_EQ(global_number(t.host, "KR_V"), 1) << "a boolean false, not nil";

    const ApiBinding camera[] = {{"GameSetCameraPos", answer_seven}};
    EXPECT_THROW(bind_api(t.host, LuaHostKind::Mod, ApiFamily::Biome, camera), std::logic_error)
        << "not a name of the family";
    // The table and family match here; it is the host kind that does not take the Biome family.
    EXPECT_THROW(bind_api(t.host, LuaHostKind::BiomeMapScript, ApiFamily::Biome, biome_api()), std::logic_error);

    // The valid name comes first on purpose: binding row by row would have set it before the
    // second name was refused.
    const ApiBinding mixed[] = {{"GameSetCameraPos", answer_seven}, {"BiomeSetValue", answer_seven}};
    EXPECT_THROW(bind_api(t.host, LuaHostKind::Mod, ApiFamily::Game, mixed), std::logic_error);
    run_ok(t.host, "KR_V = GameSetCameraPos()");
    EXPECT_TRUE(global_is_nil(t.host, "KR_V")) << "a refused table binds none of its names";
    // The same table refused under Biome binds under Game, the family its name belongs to.
    bind_api(t.host, LuaHostKind::Mod, ApiFamily::Game, camera);
    run_ok(t.host, "KR_V = GameSetCameraPos()");
    EXPECT_EQ(global_number(t.host, "KR_V"), 7);

    // Chunk spawn-script hosts leave the Biome functions to the hosts whose layers have them.
    TestHost chunk;
    EXPECT_THROW(bind_api(chunk.host, LuaHostKind::ChunkSpawn, ApiFamily::Biome, biome_api()), std::logic_error);
}

}  // namespace
}  // namespace kr::test
