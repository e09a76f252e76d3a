// The player's wallet and the searches for items and interactables near the
// player, over a runtime whose scripts are recorded.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../entity_test_support.h"
#include "entities/entity_runtime.h"

namespace kr {
namespace {

// As the runtime holds pointers to the archive and the script host, those two are declared first
// and so outlive it.
struct SearchWorld {
    std::unique_ptr<Wak> wak = test::make_archive({});
    test::RecordingScriptHost scripts;
    EntityRuntime rt{wak.get(), &scripts};
    int player = 0;

    SearchWorld() {
        player = rt.create_entity("player");
        rt.set_player(player);
    }
    std::string field(int component, const char* name) { return rt.find_component(component)->fields[name]; }
    // An item whose lifted distance from a searcher at (0, 0) is d, straight to the right.
    int item(double d, std::map<std::string, std::string> fields = {}) {
        const int id = rt.create_entity("item");
        rt.find_entity(id)->x = d;
        rt.find_entity(id)->y = -1;
        rt.create_component(id, "ItemComponent", std::move(fields));
        return id;
    }
};

TEST(ItemSearch, AutomaticItemsComeFirstThenTheNearestPromptedOneWithTheKey) {
    SearchWorld w;
    // The distances sit on both sides of the two reaches. A prompted item is reachable at 21 but
    // not at 23; an automatic one is taken at 10 but not at 20.
    const int prompt = w.item(21);
    const int near_coin = w.item(10, {{"auto_pickup", "1"}});
    const int far_coin = w.item(20, {{"auto_pickup", "1"}});
    w.item(23);  // out of reach
    EXPECT_EQ(w.rt.nearest_prompt_item(0, 0), prompt);
    EXPECT_EQ(w.rt.pick_up_items_near(0, 0, false), std::vector<int>{near_coin});
    // The far coin at 20 is left alone even with the key pressed: it is beyond the automatic
    // reach, and automatic items are not offered as prompts. That is also why no prompt remains
    // afterwards.
    EXPECT_EQ(w.rt.pick_up_items_near(0, 0, true), std::vector<int>{prompt});  // the near coin is taken
    EXPECT_EQ(w.rt.get_parent(far_coin), 0);
    EXPECT_EQ(w.rt.nearest_prompt_item(0, 0), 0);

    SearchWorld both;
    const int coin = both.item(10, {{"auto_pickup", "1"}});
    const int key_item = both.item(21);
    // One call with the key can take both kinds, and the automatic item is listed first.
    EXPECT_EQ(both.rt.pick_up_items_near(0, 0, true), (std::vector<int>{coin, key_item}));
}

TEST(ItemSearch, ThePickableFrameTheHookAndTheDeadPlayerHoldItemsBack) {
    SearchWorld w;
    const int item = w.item(5, {{"next_frame_pickable", "100"}});
    // The item may be taken from the stated frame on: 99 is too early and 100 is enough.
    w.rt.set_frame(99);
    EXPECT_TRUE(w.rt.pick_up_items_near(0, 0, true).empty());
    w.rt.set_frame(100);
    std::vector<int> asked;
    // Returning false refuses the pick-up and leaves the item unparented, so it can be tried
    // again. It is asked once per attempt, and an empty callback lets the item go without asking.
    w.rt.callbacks.pay_for_item = [&](int id) {
        asked.push_back(id);
        return false;
    };
    EXPECT_TRUE(w.rt.pick_up_items_near(0, 0, true).empty());
    EXPECT_EQ(asked, std::vector<int>{item});
    EXPECT_EQ(w.rt.get_parent(item), 0);
    w.rt.callbacks.pay_for_item = {};
    EXPECT_EQ(w.rt.pick_up_items_near(0, 0, true), std::vector<int>{item});
    EXPECT_TRUE(w.rt.pick_up_items_near(0, 0, true).empty());  // is_pickable "0" now

    w.rt.kill_entity(w.player);
    // A new item well within reach, so that the empty results below can come only from the player
    // being dead.
    w.item(5);
    EXPECT_TRUE(w.rt.pick_up_items_near(0, 0, true).empty());
    EXPECT_EQ(w.rt.nearest_prompt_item(0, 0), 0);
}

TEST(ItemSearch, APromptNamesTheVerbAndTheItemOfTheNearestUnparentedItem) {
    SearchWorld w;
    const int chest = w.item(8, {{"custom_pickup_string", "$itempickup_open"}, {"item_name", "$item_chest_treasure"}});
    EXPECT_EQ(w.rt.pick_up_prompt_text(0, 0), "E  Open chest");
    // At distance 3 the flask is nearer than the chest at 8 and takes over the prompt. It has no
    // custom_pickup_string, so the verb is the default "Pick up".
    const int flask = w.item(3, {{"item_name", "$item_flask"}});
    EXPECT_EQ(w.rt.pick_up_prompt_text(0, 0), "E  Pick up flask");  // the untranslated key's "Item " cut
    // A name from the callback goes into the prompt unchanged, capital letter included. For other
    // items it returns an empty text, which means no name.
    w.rt.callbacks.item_display_name = [&](int id) { return id == flask ? std::string("Water flask") : ""; };
    EXPECT_EQ(w.rt.pick_up_prompt_text(0, 0), "E  Pick up Water flask");

    w.rt.add_child(w.player, flask);  // a held item is taken but never prompted
    EXPECT_EQ(w.rt.nearest_prompt_item(0, 0), chest);
    w.rt.add_child(w.player, chest);
    EXPECT_EQ(w.rt.nearest_prompt_item(0, 0), 0);
    // Both items are held by now, and one key press takes just the nearest of them.
    EXPECT_EQ(w.rt.pick_up_items_near(0, 0, true), std::vector<int>{flask});
}

TEST(ItemSearch, OneKeyPressUsesTheLowestInteractableInReach) {
    SearchWorld w;
    const auto interactable = [&](double x, const char* radius) {
        const int id = w.rt.create_entity("lever");
        w.rt.find_entity(id)->x = x;
        w.rt.create_component(id, "LuaComponent", {{"script_interacting", "data/scripts/kr_lever.lua"}});
        w.rt.create_component(id, "InteractableComponent", {{"radius", radius}, {"ui_text", "pull"}});
        return id;
    };
    // Seen from x = 0 the lever at 12 is out of reach, the one at 4 is within its radius of 5 and
    // the one at 2 is within the default 10. The last is nearer, but the one at 4 was created
    // earlier, has the lower id and wins.
    const int far = interactable(12, "");  // empty radius reaches 10
    const int first = interactable(4, "5");
    interactable(2, "");
    w.rt.use_interactables(w.player, 0, 0, false);
    EXPECT_TRUE(w.scripts.calls.empty());
    w.rt.use_interactables(w.player, 0, 0, true);
    ASSERT_EQ(w.scripts.calls.size(), 1u);
    EXPECT_EQ(w.scripts.calls[0].function, "interacting");
    ASSERT_EQ(w.scripts.calls[0].args.size(), 3u);
    EXPECT_EQ(w.scripts.calls[0].args[0].num_value, w.player);
    EXPECT_EQ(w.scripts.calls[0].args[1].num_value, first);
    EXPECT_EQ(w.scripts.calls[0].args[2].str_value, "pull");
    w.scripts.calls.clear();
    // From x = 12 the first lever is 8 away, beyond its radius of 5. The far lever is at distance
    // 0 and has a lower id than the third, so it is the one used.
    w.rt.use_interactables(w.player, 12, 0, true);  // the user's own reach from the far lever
    ASSERT_EQ(w.scripts.calls.size(), 1u);
    EXPECT_EQ(w.scripts.calls[0].args[1].num_value, far);
}

TEST(ItemSearch, SpendingTakesFromTheFirstWalletAndNoWalletIsZero) {
    SearchWorld w;
    EXPECT_EQ(w.rt.player_money(), 0);
    // Spending without a wallet must not create one.
    w.rt.spend_player_money(45);  // nothing to write to
    EXPECT_TRUE(w.rt.get_components(w.player, "WalletComponent", "", true).empty());

    const int wallet = w.rt.create_component(w.player, "WalletComponent", {{"money", "120.9"}});
    const int second = w.rt.create_component(w.player, "WalletComponent", {{"money", "5"}});
    w.rt.set_component_enabled(wallet, false);  // any state counts
    // The fraction is dropped, so "120.9" counts as 120. Spending 45 then writes back 75, not
    // 75.9, and starts money_spent at 45 because the field was missing. The second wallet keeps
    // its 5.
    EXPECT_EQ(w.rt.player_money(), 120);
    w.rt.spend_player_money(45);
    EXPECT_EQ(w.field(wallet, "money"), "75");
    EXPECT_EQ(w.field(wallet, "money_spent"), "45");
    EXPECT_EQ(w.field(second, "money"), "5");
    EXPECT_EQ(w.rt.player_money(), 75);
}

}  // namespace
}  // namespace kr
