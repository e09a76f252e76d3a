// EntityRuntime::pick_up_item: sounds, scripts, the player's message and
// list, the parent and is_pickable, over recording callbacks and a script
// host that records runs.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "../entity_test_support.h"
#include "entities/entity_runtime.h"

namespace kr {
namespace {

// The runtime is given pointers to the archive and the script host, so both are declared before
// it: they are built first and destroyed last. The callbacks capture this object, which therefore
// must not be moved.
struct PickWorld {
    std::unique_ptr<Wak> wak = test::make_archive({});
    test::RecordingScriptHost scripts;
    EntityRuntime rt{wak.get(), &scripts};
    std::vector<std::string> sounds;
    std::vector<int> refreshed;
    int player = 0, npc = 0;

    PickWorld() {
        player = rt.create_entity("player");
        npc = rt.create_entity("npc");
        rt.set_player(player);
        rt.callbacks.play_sound_at = [this](const std::string& bank, const std::string& event, double x, double y) {
            sounds.push_back(bank + " " + event + " " + std::to_string(int(x)) + " " + std::to_string(int(y)));
        };
        rt.callbacks.refresh_body_slot = [this](int e) { refreshed.push_back(e); };
    }
    // Makes an item at (12, 34) with two ItemComponents. The given fields go to the first; the
    // second is disabled, to show which steps of a pick-up reach disabled components too.
    int item(const std::string& name, std::map<std::string, std::string> fields = {}) {
        const int id = rt.create_entity(name);
        rt.find_entity(id)->x = 12;
        rt.find_entity(id)->y = 34;
        rt.create_component(id, "ItemComponent", std::move(fields));
        const int off = rt.create_component(id, "ItemComponent", {});
        rt.set_component_enabled(off, false);
        return id;
    }
    // Lists is_pickable of the item's ItemComponents in order, disabled ones included. A component
    // without the field adds an empty text.
    std::vector<std::string> pickable(int id) {
        std::vector<std::string> out;
        for (int c : rt.get_components(id, "ItemComponent", "", true))
            out.push_back(rt.find_component(c)->fields["is_pickable"]);
        return out;
    }
};

// The bank, the event and the item's own position, in the form the sound callback of PickWorld
// writes them.
const std::string kSound = "data/audio/Desktop/event_cues.bank event_cues/pick_item_generic/create 12 34";

TEST(ItemPickUp, ThePlayerGetsAMessageAndTheListTheNpcOnlyTheSound) {
    PickWorld p;
    const int coin = p.item("coin");
    p.rt.pick_up_item(coin, p.player);
    EXPECT_EQ(p.sounds, std::vector<std::string>{kSound});
    const std::vector<OnScreenMessage> messages = p.rt.take_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Picked up");  // both texts shown as display texts
    EXPECT_EQ(messages[0].description, "Coin");
    EXPECT_FALSE(messages[0].important);
    EXPECT_EQ(p.rt.inventory_list, std::vector<int>{coin});
    EXPECT_EQ(p.rt.get_parent(coin), p.player);
    EXPECT_EQ(p.pickable(coin), (std::vector<std::string>{"0", "0"}));  // the disabled one too
    EXPECT_EQ(p.refreshed, std::vector<int>{coin});

    // Picked up by someone other than the player, an item still gets the sound, the new parent and
    // is_pickable "0", but no message and no place in the list, which keeps just the coin.
    const int gem = p.item("gem");
    p.rt.pick_up_item(gem, p.npc);
    EXPECT_EQ(p.sounds.size(), 2u);
    EXPECT_TRUE(p.rt.take_messages().empty());
    EXPECT_EQ(p.rt.inventory_list, std::vector<int>{coin});
    EXPECT_EQ(p.rt.get_parent(gem), p.npc);
    EXPECT_EQ(p.pickable(gem), (std::vector<std::string>{"0", "0"}));
}

TEST(ItemPickUp, TheMessageNamesTheDisplayNameTheEntityNameOrTheFile) {
    // The three rows walk down the fallbacks. A name from the hook is used as it is; an empty one
    // gives way to the entity's name, "coin" shown as "Coin"; with no name either, the file name
    // "kr_file" is shown as "Kr file".
    for (auto [hook_name, name, expected] :
         {std::tuple{"Shiny", "coin", "Shiny"}, {"", "coin", "Coin"}, {"", "", "Kr file"}}) {
        PickWorld p;
        const int id = p.item(name);
        p.rt.find_entity(id)->filename = "kr_file";
        p.rt.callbacks.item_display_name = [h = std::string(hook_name)](int) { return h; };
        p.rt.pick_up_item(id, p.player);
        const std::vector<OnScreenMessage> messages = p.rt.take_messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].description, expected);
    }
}

TEST(ItemPickUp, ThePickSoundPlaysForEmptyAndOneOnly) {
    // Empty text counts as the default, which is to play. Apart from that "1" plays, while "0" and
    // even "true" stay silent.
    for (auto [value, plays] : {std::tuple{"", true}, {"1", true}, {"0", false}, {"true", false}}) {
        PickWorld p;
        p.rt.pick_up_item(p.item("coin", {{"play_pick_sound", value}}), p.npc);
        EXPECT_EQ(p.sounds.size(), plays ? 1u : 0u) << value;
    }
    PickWorld p;
    // Without an ItemComponent there is no setting to read, and the default does not apply: no
    // sound is played.
    const int bare = p.rt.create_entity("no item component");
    p.rt.pick_up_item(bare, p.npc);
    EXPECT_TRUE(p.sounds.empty());
}

TEST(ItemPickUp, PickUpScriptsRunInsteadOfTheMessageAndAKillEndsThePickUp) {
    PickWorld p;
    const int potion = p.item("potion");
    // The script's function gets the item, the one who picks it up and the item's name, in that
    // order. It takes the place of the on-screen message only; the list and the parent are still
    // set.
    p.rt.create_component(potion, "LuaComponent", {{"script_item_picked_up", "data/scripts/kr_pick.lua"}});
    p.rt.pick_up_item(potion, p.player);
    ASSERT_EQ(p.scripts.calls.size(), 1u);
    EXPECT_EQ(p.scripts.calls[0].function, "item_pickup");
    ASSERT_EQ(p.scripts.calls[0].args.size(), 3u);
    EXPECT_EQ(p.scripts.calls[0].args[0].num_value, potion);
    EXPECT_EQ(p.scripts.calls[0].args[1].num_value, p.player);
    EXPECT_EQ(p.scripts.calls[0].args[2].str_value, "potion");
    EXPECT_TRUE(p.rt.take_messages().empty());
    EXPECT_EQ(p.rt.inventory_list, std::vector<int>{potion});
    EXPECT_EQ(p.rt.get_parent(potion), p.player);

    const int heart = p.item("heart");
    for (int i = 0; i < 2; ++i)
        p.rt.create_component(heart, "LuaComponent", {{"script_item_picked_up", "data/scripts/kr_heart.lua"}});
    // The recording host looks up behaviours by "path:function". This one kills the item in the
    // middle of its own pick-up, while a second script is still waiting.
    p.scripts.functions["data/scripts/kr_heart.lua:item_pickup"] = [&](std::string&) {
        p.rt.kill_entity(heart);
        return true;
    };
    // Clears what the potion left behind, so the counts below concern the heart alone.
    p.scripts.calls.clear();
    p.refreshed.clear();
    p.rt.pick_up_item(heart, p.player);
    EXPECT_EQ(p.scripts.calls.size(), 1u);  // the second script does not run
    EXPECT_EQ(p.rt.inventory_list, std::vector<int>{potion});
    // The killed item's record can still be looked up at this point, which lets the test see that
    // no parent was set after the kill.
    EXPECT_EQ(p.rt.find_entity(heart)->parent, 0);
    EXPECT_TRUE(p.refreshed.empty());
}

}  // namespace
}  // namespace kr
