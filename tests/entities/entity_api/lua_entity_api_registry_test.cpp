// The entity family on every kind of host, and the stub totals of the hosts
// as their owners build them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "entity_api_fixture.h"
#include "lua/api_registry.h"
#include "spells/gun_api_table.h"
#include "ui/gui_api_table.h"
#include "world/world_api_tables.h"

namespace kr::test {
namespace {

// EveryEntityNameIsBoundOnEveryKind walks this list, so a host kind that is not added here by hand
// goes untested there.
constexpr LuaHostKind kAllKinds[] = {LuaHostKind::Mod,           LuaHostKind::EntityRuntime, LuaHostKind::Gun,
                                     LuaHostKind::ChunkSpawn,    LuaHostKind::AreaBuild,     LuaHostKind::BiomeModifier,
                                     LuaHostKind::BiomeMapScript};

// The names come from the registry rows instead of a written list, and the set merges duplicates,
// so its size counts distinct names.
std::set<std::string> entity_names() {
    std::set<std::string> names;
    for (const ApiRow& row : api_rows())
        if (row.family == ApiFamily::Entity) names.insert(row.name);
    return names;
}

// The body behind a bound name (the trampoline's second upvalue); null for a
// stub or anything else.
void* bound_body(LuaHost& host, const std::string& name) {
    lua_State* L = host.L;
    lua_getglobal(L, name.c_str());
    void* body = nullptr;
    // lua_tocfunction gives null for a nil global or a Lua function, so the comparison also
    // screens out names that were never bound. lua_getupvalue pushes a value only when that
    // upvalue exists, which is why its pop sits inside the branch, while the pop of the global has
    // to run on both paths to keep the stack level.
    if (lua_tocfunction(L, -1) == api_trampoline && lua_getupvalue(L, -1, 2)) {
        body = lua_touserdata(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return body;
}

TEST(LuaEntityApiRegistry, EveryEntityNameIsBoundOnEveryKind) {
    const std::set<std::string> names = entity_names();
    // The loops below take their names from the same registry and could not notice a lost row; the
    // literal count does.
    EXPECT_EQ(names.size(), 98u);
    for (LuaHostKind kind : kAllKinds) {
        ApiHost h(kind, false);
        const std::vector<std::string> stubs = h.host.unimplemented_api_names();
        for (const std::string& name : names) {
            // The two checks look from different sides: the body that Lua would really call, and
            // the host's own list of stubs.
            EXPECT_NE(bound_body(h.host, name), nullptr) << name << " on kind " << int(kind);
            EXPECT_EQ(std::count(stubs.begin(), stubs.end(), name), 0) << name << " on kind " << int(kind);
        }
    }
}

TEST(LuaEntityApiRegistry, AliasesShareOneBody) {
    ApiHost h;
    const std::vector<std::vector<const char*>> groups = {
        {"EntityLoad", "EntityLoadCameraBound", "EntityLoadEndGameItem"},
        {"EntitySetTransform", "EntityApplyTransform"},
        {"EntityAddComponent", "EntityAddComponent2"},
        {"ComponentGetValue", "ComponentGetMetaCustom"},
        {"ComponentSetValue", "ComponentSetMetaCustom"},
        {"GameTextGet", "GameTextGetTranslatedOrNot"},
    };
    for (const auto& group : groups)
        for (const char* name : group) {
            // Without this check two unbound names would pass the next comparison, because null
            // equals null.
            EXPECT_NE(bound_body(h.host, name), nullptr) << name;
            EXPECT_EQ(bound_body(h.host, name), bound_body(h.host, group.front())) << name;
        }
}

TEST(LuaEntityApiRegistry, WorldPathIsChosenOnEachCall) {
    // The mod host: no world while the mods' init scripts run, then the world without a new binding.
    ApiHost h(LuaHostKind::Mod, false);
    // With no world attached the load becomes a spawn record, and 1000 is the first record id.
    EXPECT_EQ(h.show("EntityLoad('data/entities/kr_a.xml', 1, 2)"), "1000");
    // The fixture's world exists although the host does not point to it yet. The entity is
    // therefore made directly in it, and the host still answers the default transform instead of
    // 3, 4.
    const int e = h.world.create_entity("");
    h.world.set_transform(e, 3, 4, 0, 1, 1);
    EXPECT_EQ(h.show("EntityGetTransform(" + std::to_string(e) + ")"), "0 0 0 1 1");
    // Kept so that the pointer can be compared after the world is attached. The same body giving a
    // new answer shows that the choice is made inside the call and not at binding.
    void* body = bound_body(h.host, "EntityGetTransform");
    h.host.world = &h.world;
    EXPECT_EQ(h.show("EntityGetTransform(" + std::to_string(e) + ")"), "3 4 0 1 1");
    EXPECT_EQ(bound_body(h.host, "EntityGetTransform"), body);
    // The one record comes from the EntityLoad above; the transform reads added none.
    EXPECT_EQ(h.host.spawns.size(), 1u);
}

TEST(LuaEntityApiRegistry, ChunkHostReadsItsRecordedSpawns) {
    ApiHost h(LuaHostKind::ChunkSpawn, false,
              {{"data/entities/kr_crate.xml",
                "<Entity><VariableStorageComponent value_string=\"kr_kept\" /></Entity>"}});
    // KR_E and KR_C are Lua globals because the separate show calls below have to find them again
    // in the same state.
    h.run(
        "KR_E = EntityLoad('data/entities/kr_crate.xml', 5, 6) "
        "KR_C = EntityGetFirstComponent(KR_E, 'VariableStorageComponent')");
    EXPECT_EQ(h.show("KR_E"), "1000");
    EXPECT_NE(h.show("KR_C"), "nil");
    // Both value readers find kr_kept from the crate's XML, while the object reader gives an empty
    // text. The transform is the default 0 0 0 1 1 although the load asked for 5, 6.
    for (const auto& [call, shown] : std::vector<std::pair<const char*, const char*>>{
             {"ComponentGetValue(KR_C, 'value_string')", "kr_kept"},
             {"ComponentGetMetaCustom(KR_C, 'value_string')", "kr_kept"},
             {"ComponentObjectGetValue(KR_C, 'value_string', 'x')", ""},
             {"EntityGetTransform(KR_E)", "0 0 0 1 1"},
         })
        EXPECT_EQ(h.show(call), shown) << call;
}

}  // namespace

// The stub totals of the hosts as their owners bind them today: every host is
// complete, so the mod and entity hosts keep only the 17 gun names.
TEST(LuaHostStubs, CurrentTotals) {
    struct Case {
        LuaHostKind kind;
        size_t stubs;
    };
    for (const Case& c :
         {Case{LuaHostKind::ChunkSpawn, 195}, Case{LuaHostKind::AreaBuild, 195}, Case{LuaHostKind::BiomeMapScript, 195},
          Case{LuaHostKind::BiomeModifier, 189}, Case{LuaHostKind::Gun, 178}, Case{LuaHostKind::EntityRuntime, 17},
          Case{LuaHostKind::Mod, 17}}) {
        ApiHost h(c.kind, false);
        // Families are bound only where the kind takes them, and the stub list is read after the
        // last binding, since each bound family can shorten it. The Gun total shows the effect:
        // 178 is 195 less 17, the number of gun names that stay stubs on the mod and entity hosts.
        if (host_kind_binds(c.kind, ApiFamily::Biome)) bind_api(h.host, c.kind, ApiFamily::Biome, biome_api());
        if (c.kind == LuaHostKind::BiomeModifier)
            bind_api(h.host, c.kind, ApiFamily::BiomeModifier, biome_modifier_api());
        if (c.kind == LuaHostKind::Gun) bind_api(h.host, c.kind, ApiFamily::Gun, gun_api());
        if (c.kind == LuaHostKind::Mod) bind_game_family(h.host, c.kind);
        if (host_kind_binds(c.kind, ApiFamily::Game)) bind_api(h.host, c.kind, ApiFamily::Game, gui_api());
        const std::vector<std::string> stubs = h.host.unimplemented_api_names();
        EXPECT_EQ(stubs.size(), c.stubs) << int(c.kind);
        // The totals are literals, but this list is computed, so a wrong name is caught even when
        // the count happens to agree. The vectors must also agree in order.
        EXPECT_EQ(stubs, stub_names_when_complete(c.kind)) << int(c.kind);
    }
}

}  // namespace kr::test
