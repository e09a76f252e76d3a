// Orbs found this run and in all runs, inventory items through the host
// hooks, the uses of spell cards and the endings, called from Lua.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "game_items_host.h"
#include "lua/magic_numbers.h"

namespace kr {
namespace {

using test::ItemsHost;

// Runs the orb, inventory, spell card and ending functions as Lua text and checks what they leave
// behind. A test sets up entities, components or hooks in C++, puts their ids into a script for
// run, then reads the outcome through show as comma-joined text or through field as a component's
// stored string. Each test builds its own ItemsHost, so orb sets, player and hooks start afresh.
// Passing &w.bare to show sends the same query to the host that has no entity world.
int orb_item(EntityRuntime& rt, const std::string& orb_id) {
    const int id = rt.create_entity("orb");
    rt.create_component(id, "OrbComponent", {{"orb_id", orb_id}});
    rt.create_component(id, "ItemComponent", {});
    return id;
}

TEST(LuaGameApiOrbs, APickedOrbJoinsBothSetsAndOnlyThisRunIsCleared) {
    ItemsHost w;
    // Seeds only the all-time set, so the two sets give different answers from the start: 0 found
    // this run against 1 overall.
    w.rt->orbs_all_time = {12};  // from the save profile
    const int picker = w.rt->create_entity("picker");
    EXPECT_EQ(w.show("GameGetOrbCountThisRun(), GameGetOrbCountAllTime(), GameGetOrbCollectedAllTime(12), "
                     "GameGetOrbCollectedThisRun(12)"),
              "0,1,true,false");
    // Two separate entities carry the same orb_id, because the counts are of distinct ids and not
    // of pickups. The first pickup takes the all-time set from {12} to {12, 3}; the second leaves
    // the counts at 1 and 2.
    const int first = orb_item(*w.rt, "3"), second = orb_item(*w.rt, "3");
    w.run("GamePickUpInventoryItem(" + std::to_string(picker) + ", " + std::to_string(first) + ")");
    EXPECT_EQ(w.show("GameGetOrbCollectedThisRun(3), GameGetOrbCollectedAllTime(3), GameGetOrbCountThisRun(), "
                     "GameGetOrbCountAllTime()"),
              "true,true,1,2");
    w.run("GamePickUpInventoryItem(" + std::to_string(picker) + ", " + std::to_string(second) + ")");
    EXPECT_EQ(w.show("GameGetOrbCountThisRun(), GameGetOrbCountAllTime()"), "1,2");
    w.run("GameClearOrbsFoundThisRun()");
    EXPECT_EQ(w.show("GameGetOrbCollectedThisRun(3), GameGetOrbCountThisRun(), GameGetOrbCollectedAllTime(3), "
                     "GameGetOrbCountAllTime()"),
              "false,0,true,2");
}

TEST(LuaGameApiOrbs, TheTotalIsTheMagicNumberOrTen) {
    // The first archive entry has no NUM_ORBS_TOTAL, so the query has to fall back to 10. The
    // second is read only by the explicit parse below.
    ItemsHost w({{"data/magic_numbers.xml", "<MagicNumbers KR_OTHER=\"1\"/>"},
                 {"data/kr_orbs.xml", "<MagicNumbers NUM_ORBS_TOTAL=\"33\"/>"}});
    EXPECT_EQ(w.show("GameGetOrbCountTotal()"), "10");
    // The fallback must be queried before this call, since the same query answers 33 from here on,
    // for both hosts.
    parse_magic_numbers(*w.wak, "data/kr_orbs.xml", true);
    EXPECT_EQ(w.show("GameGetOrbCountTotal()"), "33");
    EXPECT_EQ(w.show("GameGetOrbCountTotal()", &w.bare), "33");  // needs no entity world
}

TEST(LuaGameApiOrbs, CardsBelowTheContainerGetTheirUsesBack) {
    ItemsHost w;
    EntityRuntime& rt = *w.rt;
    // Returns the id of the ItemComponent, not of the entity, because the checks read component
    // fields. Code that needs the entity, as for a parent, looks it up through rt.components.
    auto item = [&](const std::string& name, int parent, bool card, bool disabled) {
        const int id = rt.create_entity(name);
        rt.find_entity(id)->parent = parent;
        if (card) rt.create_component(id, "ItemActionComponent", {{"action_id", "KR_SPARK"}});
        const int c = rt.create_component(id, "ItemComponent", {{"uses_remaining", "2"}});
        if (disabled) rt.set_component_enabled(c, false);
        return c;
    };
    const int wand = rt.create_entity("wand");
    const int wand_item = rt.create_component(wand, "ItemComponent", {{"uses_remaining", "5"}});
    const int card_a = item("card_a", wand, true, false), card_b = item("card_b", wand, true, true);
    const int pouch = item("pouch", wand, false, false);
    // Sits two levels below the wand, under a pouch that is no card itself, so the regeneration
    // has to walk down through entities it does not change.
    const int nested = item("nested", rt.components.at(pouch).entity, true, false);
    // Getting the uses back means that uses_remaining is removed, not set to a number. The
    // disabled card_b is reached too, while the wand and the pouch, which have no
    // ItemActionComponent, keep 5 and 2.
    w.run("GameRegenItemActionsInContainer(" + std::to_string(wand) + ")");
    EXPECT_EQ(w.field(wand_item, "uses_remaining"), "5");
    EXPECT_EQ(w.field(pouch, "uses_remaining"), "2");
    for (int c : {card_a, card_b, nested}) EXPECT_EQ(w.field(c, "uses_remaining"), "<absent>") << c;

    // The single-item form works on the entity it is given and does not ask for an
    // ItemActionComponent: the wand has none and still loses its 5.
    w.run("GameRegenItemAction(" + std::to_string(wand) + ")");
    EXPECT_EQ(w.field(wand_item, "uses_remaining"), "<absent>");
}

TEST(LuaGameApiOrbs, RegenInTheHolderReachesCardsOfItsWandsOnly) {
    ItemsHost w;
    EntityRuntime& rt = *w.rt;
    // Gives back the ItemComponent id, as the checks need. A parent of 0 leaves the entity at the
    // top level.
    auto entity = [&](int parent, bool card) {
        const int id = rt.create_entity("e");
        rt.find_entity(id)->parent = parent;
        if (card) rt.create_component(id, "ItemActionComponent", {});
        return rt.create_component(id, "ItemComponent", {{"uses_remaining", "1"}});
    };
    const int player = rt.create_entity("player");
    const int held_wand = rt.components.at(entity(player, false)).entity;
    const int loose_wand = rt.components.at(entity(0, false)).entity;
    const int in_hand = entity(player, true), in_wand = entity(held_wand, true), loose = entity(loose_wand, true);
    // A card below a card in the held wand is one level too deep for this call, so it keeps its 1,
    // unlike the nested card of the container test.
    const int deeper = entity(rt.components.at(in_wand).entity, true);
    // Holder 0 matters because loose_wand has parent 0. If 0 were taken for a real holder, that
    // wand would count as held and its card would lose the 1 checked below.
    for (int holder : {0, player}) rt.regen_item_actions(holder);
    // Only the first element spells out std::tuple; it fixes the element type of the list, and the
    // braced ones convert to it.
    for (auto [c, left] : {std::tuple{in_hand, "<absent>"}, {in_wand, "<absent>"}, {loose, "1"}, {deeper, "1"}})
        EXPECT_EQ(w.field(c, "uses_remaining"), left) << c;
}

TEST(LuaGameApiOrbs, InventoryAndEndingsGoThroughTheHooks) {
    ItemsHost w;
    EntityHostHooks& hooks = w.rt->hooks;
    // Asked before any hook or player is set, to pin the answers of an empty host. The nil differs
    // from the empty table expected later.
    EXPECT_EQ(w.show("GameGetAllInventoryItems(1), GameIsInventoryOpen(), GameGetPlayerStatsEntity()"), "nil,false,0");
    std::vector<std::string> calls;
    auto note = [&](const std::string& text) { calls.push_back(text); };
    // The three removal functions share this hook and differ only in the mode: 0 for
    // GameDropAllItems, 1 for GameDropPlayerInventoryItems, 2 for GameDestroyInventoryItems.
    hooks.drop_inventory_items = [&](int e, int mode) {
        note("drop " + std::to_string(e) + " " + std::to_string(mode));
    };
    hooks.show_ending = [&](int which) { note("ending " + std::to_string(which)); };
    hooks.trigger_game_over = [&] { note("game over"); };
    // The bool is written as 1 or 0. Leaving out the third Lua argument gives 1, an explicit false
    // gives 0.
    hooks.pick_up_item = [&](int p, int i, bool f) {
        note("pick " + std::to_string(p) + " " + std::to_string(i) + " " + std::to_string(f));
    };
    // Entity 8 gets an empty vector, which must reach Lua as a table of length 0. Lua counts from
    // 1, so index 2 of the items of entity 7 is 71.
    hooks.inventory_items = [](int e) { return e == 7 ? std::vector<int>{70, 71} : std::vector<int>{}; };
    hooks.is_inventory_open = [] { return true; };
    w.rt->set_player(7);
    // Order matters, as the notes are compared as one sequence. The 5.9 arrives as entity 5.
    w.run(
        "GameDropAllItems(5) GameDropPlayerInventoryItems(5.9) GameDestroyInventoryItems(5) GameOnCompleted() "
        "GameDoEnding2() GameTriggerGameOver() GamePickUpInventoryItem(1, 2) GamePickUpInventoryItem(1, 2, false)");
    EXPECT_EQ(calls, (std::vector<std::string>{"drop 5 0", "drop 5 1", "drop 5 2", "ending 1", "ending 2", "game over",
                                               "pick 1 2 1", "pick 1 2 0"}));
    EXPECT_EQ(w.show("#GameGetAllInventoryItems(7), GameGetAllInventoryItems(7)[2], type(GameGetAllInventoryItems(8)), "
                     "#GameGetAllInventoryItems(8), GameIsInventoryOpen(), GameGetPlayerStatsEntity()"),
              "2,71,table,0,true,7");

    // Without the kill hook the item itself is killed; with it, the hook decides.
    const int item = w.rt->create_entity("item");
    w.run("GameKillInventoryItem(1, " + std::to_string(item) + ")");
    EXPECT_FALSE(w.rt->is_alive(item));
    std::vector<int> killed;
    hooks.kill_inventory_item = [&](int holder, int it) { killed = {holder, it}; };
    w.run("GameKillInventoryItem(3, 4)");
    EXPECT_EQ(killed, (std::vector<int>{3, 4}));
}

TEST(LuaGameApiOrbs, WithoutAWorldEveryFunctionAnswersItsDefault) {
    ItemsHost w;
    std::string error;
    // The actions must run without a script error even though there is no world to act on; the
    // error text is printed if they do not.
    EXPECT_TRUE(
        w.bare.run_string("GameClearOrbsFoundThisRun() GameRegenItemAction(1) GameKillInventoryItem(1, 2) "
                          "GamePickUpInventoryItem(1, 2) GameDropAllItems(1) GameOnCompleted()",
                          "void", &error))
        << error;
    EXPECT_EQ(w.show("GameGetOrbCountThisRun(), GameGetOrbCountAllTime(), GameGetOrbCollectedThisRun(1), "
                     "GameGetOrbCollectedAllTime(1), GameGetPlayerStatsEntity(), GameGetAllInventoryItems(1), "
                     "GameIsInventoryOpen()",
                     &w.bare),
              "0,0,false,false,0,nil,false");
}

}  // namespace
}  // namespace kr
