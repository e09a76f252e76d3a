#pragma once
// A gun runtime over an archive of texts and an entity world without
// scripts, with a small caster whose hooks the tests replace, and helpers
// to build wands and cards and to read the gun state's Lua values.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <memory>
#include <string>

#include "entities/entity_test_support.h"
#include "lua/lua_host.h"
#include "lua/script_loading.h"
#include "spells/gun_runtime.h"

namespace kr::test {

// The field list and the caster of the small test game. The caster's cast
// calls the global function `cast` when a test defined one.
inline std::map<std::string, std::string> small_gun_files() {
    return {
        {"data/scripts/gun/gunaction_generated.lua",
         "function ConfigGunActionInfo_ReadToLua(fire_rate_wait, speed_multiplier, friendly_fire, material) end\n"
         "function ConfigGunActionInfo_Init(s) s.speed_multiplier = 1 end\n"
         "function ConfigGun_Init(g) g.actions_per_round = 1 end\n"},
        {"data/scripts/gun/gun.lua",
         "dofile('data/scripts/gun/gunaction_generated.lua')\n"
         "actions = {\n"
         "  { id = 'BOLT', name = 'Bolt', description = 'a bolt', sprite = 'bolt.png', type = 0, mana = 5,\n"
         "    max_uses = 10, action = function() BeginProjectile('bolt.xml') EndProjectile() end },\n"
         "  { id = 'lower', type = 2.7, mana = 'lots' },\n"
         "  'not a row',\n"
         "  { id = 'NEVER', max_uses = 4 },\n"
         "  { id = 'NEVER', max_uses = 3, never_unlimited = 1 },\n"
         "}\n"
         "deck = {}\n"
         "function _clear_deck(log) deck = {} end\n"
         "function _add_card_to_deck(id, entity, uses, identified)\n"
         "  deck[#deck + 1] = { id = id, entity = entity, uses = uses } end\n"
         "function _start_shot(m) mana = m - 1 end\n"
         "function _play_permanent_card(id) permanent = (permanent or '') .. id .. ';' end\n"
         "function _draw_actions_for_shot(can_reload) if cast then cast() end end\n"
         "function _handle_reload() end\n"},
    };
}

// An archive of the texts; compiled scripts are kept process-wide by path, so they are dropped first.
inline std::unique_ptr<Wak> fresh_archive(const std::map<std::string, std::string>& files) {
    mark_scripts_changed();
    return make_archive(files);
}

struct GunFixture {
    explicit GunFixture(const std::map<std::string, std::string>& files = small_gun_files())
        : wak(fresh_archive(files)), world(wak.get(), nullptr), gun(*wak, world) {}

    int make_wand(const std::map<std::string, std::string>& ability_fields) {
        const int wand = world.create_entity("wand");
        world.add_component(wand, "AbilityComponent", ability_fields);
        return wand;
    }
    // A card under the wand: an ItemActionComponent with the id and an ItemComponent with the fields.
    int add_card(int wand, const std::string& action_id, const std::map<std::string, std::string>& item_fields = {},
                 std::map<std::string, std::string> action_fields = {}) {
        const int card = world.create_entity("card");
        action_fields["action_id"] = action_id;
        world.add_component(card, "ItemActionComponent", action_fields);
        world.add_component(card, "ItemComponent", item_fields);
        world.find_entity(card)->parent = wand;
        return card;
    }
    void lua(const std::string& code) {
        std::string error;
        ASSERT_TRUE(gun.lua().run_string(code, "test", &error)) << error;
    }
    double lua_number(const std::string& expression) {
        lua("kr_probe = " + expression);
        lua_State* L = gun.lua().L;
        lua_getglobal(L, "kr_probe");
        const double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    std::string lua_text(const std::string& expression) {
        lua("kr_probe = tostring(" + expression + ")");
        lua_State* L = gun.lua().L;
        lua_getglobal(L, "kr_probe");
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        std::string out(s ? s : "", s ? len : 0);
        lua_pop(L, 1);
        return out;
    }
    std::string own_field(int component, const std::string& field) {
        return world.find_component(component)->fields[field];
    }

    std::unique_ptr<Wak> wak;
    EntityRuntime world;
    GunRuntime gun;
};

}  // namespace kr::test
