// Every game-family row is bound by one of the family's tables, the script
// GUI's among them, on both hosts that take the game family.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/lua_api_families.h"
#include "game_values_host.h"
#include "ui/gui_api_table.h"

namespace kr {
namespace {

std::string names_on_the_stub(LuaHost& host) {
    std::string out;
    for (const ApiRow& row : api_rows()) {
        if (row.family != ApiFamily::Game) continue;
        lua_getglobal(host.L, row.name);
        if (lua_tocfunction(host.L, -1) == api_stub) out += std::string(out.empty() ? "" : " ") + row.name;
        lua_pop(host.L, 1);
    }
    return out;
}

TEST(LuaGameApiRows, EveryRowIsBound) {
    std::unique_ptr<Wak> wak = test::make_archive({{"data/scripts/empty.lua", ""}});
    SeedState seed, mod_seed;
    LuaHost entity_host{*wak, &seed}, mod_host{*wak, &mod_seed};
    std::unique_ptr<EntityRuntime> rt = make_entity_runtime(*wak, entity_host);
    bind_entity_families(entity_host, LuaHostKind::EntityRuntime);
    bind_entity_families(mod_host, LuaHostKind::Mod);
    bind_game_family(mod_host, LuaHostKind::Mod);
    bind_api(entity_host, LuaHostKind::EntityRuntime, ApiFamily::Game, gui_api());
    bind_api(mod_host, LuaHostKind::Mod, ApiFamily::Game, gui_api());
    EXPECT_EQ(names_on_the_stub(entity_host), "");
    EXPECT_EQ(names_on_the_stub(mod_host), "");
}

}  // namespace
}  // namespace kr
