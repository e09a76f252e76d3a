// The names the panels show for a wand, and a spell item's action id.
#include <gtest/gtest.h>

#include "entities/entity_test_support.h"
#include "lua/lua_host.h"
#include "spells/wand_item.h"

namespace kr {
namespace {

// Checks two lookups on entities built from single components: the wand name, resolved through the
// Lua host's translations or without a host, and the action id of a spell card. The archive comes
// first in the fixture because the world and the host both refer to it.
struct WandItemFixture {
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/translations/common.csv", ",en,\nitem_wand_fire,Fire wand,\nitem_wand_blank,,\n"},
    });
    EntityRuntime world{wak.get(), nullptr};
    SeedState seed;
    LuaHost lua{*wak, &seed};

    int entity_with(const char* type, std::map<std::string, std::string> fields) {
        const int id = world.create_entity("");
        world.create_component(id, type, std::move(fields));
        return id;
    }
};

TEST(WandItem, DisplayNames) {
    struct Case {
        const char* what;
        const char* type;
        std::map<std::string, std::string> fields;
        const char* with_host;
        const char* without_host;
    };
    // Without a host the key itself becomes the name: one leading dollar sign is dropped and
    // underscores turn into spaces. An empty translation falls back to the same text, and when
    // nothing is left the name is "wand".
    const Case cases[] = {
        {"no AbilityComponent", "ItemComponent", {{"ui_name", "$item_wand_fire"}}, "wand", "wand"},
        {"a translated key", "AbilityComponent", {{"ui_name", "$item_wand_fire"}}, "Fire wand", "item wand fire"},
        {"an empty translation",
         "AbilityComponent",
         {{"ui_name", "$item_wand_blank"}},
         "item wand blank",
         "item wand blank"},
        {"one \"$\" dropped", "AbilityComponent", {{"ui_name", "$$odd_name"}}, "$odd name", "$odd name"},
        {"a bare \"$\"", "AbilityComponent", {{"ui_name", "$"}}, "wand", "wand"},
        {"no name", "AbilityComponent", {}, "wand", "wand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WandItemFixture f;
        const int wand = f.entity_with(c.type, c.fields);
        EXPECT_EQ(wand_display_name(f.world, wand, &f.lua), c.with_host);
        EXPECT_EQ(wand_display_name(f.world, wand, nullptr), c.without_host);
    }
}

TEST(WandItem, ActionIdOfTheFirstItemActionComponent) {
    WandItemFixture f;
    // The first component is disabled, yet its id is the one returned, so the lookup must not skip
    // disabled components.
    const int card = f.entity_with("ItemActionComponent", {{"action_id", "KR_SPARK"}, {"_enabled", "0"}});
    f.world.create_component(card, "ItemActionComponent", {{"action_id", "KR_EMBER"}});
    EXPECT_EQ(item_action_id(f.world, card), "KR_SPARK");
    EXPECT_EQ(item_action_id(f.world, f.entity_with("ItemActionComponent", {})), "");
    // An action_id field on another component type doesn't count, and a missing field gives an
    // empty string as well.
    EXPECT_EQ(item_action_id(f.world, f.entity_with("ItemComponent", {{"action_id", "X"}})), "");
}

}  // namespace
}  // namespace kr
