// The starting inventory: the player file's quick inventory or the default
// items, filed into the player inventory, the switches that adapt the first
// wand and the flasks, the loose cards, and the first wand equipped.
#include <gtest/gtest.h>

#include <filesystem>

#include "behaviours/player_inventory.h"
#include "core/startup/core_switches.h"
#include "core/startup/starting_inventory.h"
#include "entity_test_support.h"
#include "spells/gun_runtime.h"
#include "switch_guard.h"

namespace kr {
namespace {

using OptionalText = std::optional<std::string>;

constexpr const char* kGunLua = R"(
function ConfigGun_Init(gun) end
function ConfigGunActionInfo_Init(state) end
function _clear_deck(use_state) end
function _add_card_to_deck(action_id, card, uses, identified) end
actions = {}
)";

// The numbers here (capacity 3, reload 20, fire wait 9, mana 50) differ from those the switch
// cases set, so an applied switch shows. The child action OLD becomes the wand's one card, whose
// disappearance shows that a deck replaced it.
constexpr const char* kWand = R"(<Entity tags="wand"><ItemComponent/>
    <AbilityComponent use_gun_script="1" mana="50" mana_max="50" add_these_child_actions="OLD">
      <gun_config deck_capacity="3" reload_time="20"/><gunaction_config fire_rate_wait="9"/>
    </AbilityComponent></Entity>)";

// The Lua component gives the flask listing a component with several fields to print, and the
// water gives it a nested one.
constexpr const char* kPotion = R"(<Entity tags="item,potion"><ItemComponent/>
    <LuaComponent script_source_file="data/scripts/drink.lua" execute_every_n_frame="5"/>
    <MaterialInventoryComponent><count_per_material_type><Material material="water" count="1000"/></count_per_material_type>
    </MaterialInventoryComponent></Entity>)";

// The player file with these quick-inventory entries and a second, ignored
// quick inventory; with none, only its Base has a quick inventory.
std::string player_file(const std::string& quick_entries) {
    std::string xml = R"(<Entity><Base file="data/entities/player_base.xml"/><HitboxComponent/>)";
    // The second inventory here and the one in the Base file both name second.xml. No test expects
    // that file in the list, so reading the wrong inventory makes the list comparison fail.
    if (!quick_entries.empty())
        xml +=
            R"(<Entity name="inventory_quick">)" + quick_entries + "</Entity>" +
            R"(<Entity name="inventory_quick"><Entity><Base file="data/entities/items/second.xml"/></Entity></Entity>)";
    return xml + "</Entity>";
}

std::string entry(const std::string& file) { return "<Entity><Base file=\"" + file + "\"/></Entity>"; }

// A small world with its own archive, and the state that the starting inventory fills. The order
// of the members matters: world holds a pointer into wak, and gun is built from both, so they are
// initialised in this order and destroyed in reverse. inv stays null until give() runs.
struct Start {
    std::unique_ptr<Wak> wak;
    EntityRuntime world;
    GunRuntime gun;
    std::unique_ptr<PlayerInventory> inv;
    int player;

    explicit Start(const std::optional<std::string>& player_xml)
        : wak(archive(player_xml)), world(wak.get(), nullptr), gun(*wak, world), player(world.create_entity("player")) {
        world.set_player(player);
    }
    // Static because it runs in the initialiser list, before the other members exist. Without a
    // value for player_xml the archive has no player file at all, which is a different case from a
    // broken one.
    static std::unique_ptr<Wak> archive(const std::optional<std::string>& player_xml) {
        std::map<std::string, std::string> files = {
            {"data/scripts/gun/gun.lua", kGunLua},
            {"data/scripts/gun/gunaction_generated.lua", "function ConfigGunActionInfo_ReadToLua(action_name) end\n"},
            {"data/entities/misc/custom_cards/action.xml",
             R"(<Entity><ItemActionComponent/><ItemComponent/></Entity>)"},
            {"data/entities/player_base.xml", R"(<Entity><Entity name="inventory_quick">)" +
                                                  entry("data/entities/items/second.xml") + "</Entity></Entity>"},
            {"data/entities/items/starting_wand.xml", kWand},
            {"data/entities/items/starting_bomb_wand.xml", kWand},
            {"data/entities/items/pickup/potion_water.xml", kPotion},
            {"data/entities/items/second.xml", kWand},
        };
        if (player_xml) files["data/entities/player.xml"] = *player_xml;
        return test::make_archive(files);
    }
    // A failed assertion here leaves only this method, and the calling test carries on with an
    // empty inventory.
    void give() {
        ASSERT_TRUE(gun.ready()) << gun.error();
        give_starting_inventory(*wak, world, gun, player, inv);
    }
    std::string field(int entity, const char* type, const char* name) {
        const ComponentRecord* c = world.find_component(world.get_components(entity, type, "", true).at(0));
        auto it = c->fields.find(name);
        return it == c->fields.end() ? "<none>" : it->second;
    }
    std::vector<std::string> card_names(int wand) {
        std::vector<std::string> names;
        for (int card : world.get_children(wand)) names.push_back(world.get_name(card));
        return names;
    }
    // Joins the file names in list order with a semicolon after each, so one comparison checks the
    // order, the number and the files of the items.
    std::string files_of_list() {
        std::string out;
        for (int id : world.inventory_list) out += world.get_filename(id) + ";";
        return out;
    }
};

TEST(StartingInventory, WithoutAQuickInventoryTheThreeDefaults) {
    // Three ways to have no quick inventory: no player file, a file cut off inside its first tag,
    // and a well-formed file where only the Base has one.
    for (const std::optional<std::string>& player_xml :
         std::initializer_list<std::optional<std::string>>{std::nullopt, "<Entity", player_file("")}) {
        SCOPED_TRACE(player_xml.value_or("no player file"));
        Start s(player_xml);
        s.give();
        EXPECT_EQ(s.files_of_list(),
                  "data/entities/items/starting_wand.xml;data/entities/items/starting_bomb_wand.xml;"
                  "data/entities/items/pickup/potion_water.xml;");
        ASSERT_TRUE(s.inv);
        ASSERT_EQ(s.world.inventory_list.size(), 3u);
        const int wand = s.world.inventory_list[0];
        // Wands and other items are counted in separate slots, so the third item of the list, the
        // potion, lands in item slot 0 and not in slot 2.
        EXPECT_EQ(s.inv->wand_slots[0], wand);
        EXPECT_EQ(s.inv->wand_slots[1], s.world.inventory_list[1]);
        EXPECT_EQ(s.inv->item_slots[0], s.world.inventory_list[2]);
        EXPECT_EQ(s.gun.equipped_wand(), wand);
        for (int item : s.world.inventory_list) {
            EXPECT_EQ(s.world.find_entity(item)->parent, s.player);
            EXPECT_EQ(s.field(item, "ItemComponent", "is_pickable"), "0");
        }
        EXPECT_EQ(s.card_names(wand), std::vector<std::string>{"OLD"});
    }
}

TEST(StartingInventory, TheQuickInventoryOfThePlayerFileInItsOrder) {
    // Of the five entries, three give no item: one without a Base, one whose Base names no file,
    // and one whose file is not in the archive. They are passed over without leaving a gap or
    // bringing back the defaults.
    Start s(player_file(entry("data/entities/items/pickup/potion_water.xml") + "<Entity/>" +
                        "<Entity><Base/></Entity>" + entry("data/entities/items/missing.xml") +
                        entry("data/entities/items/starting_bomb_wand.xml")));
    s.give();
    EXPECT_EQ(s.files_of_list(),
              "data/entities/items/pickup/potion_water.xml;data/entities/items/starting_bomb_wand.xml;");
    // The first wand is taken in hand even when it is not first in the list; here the potion is at
    // index 0.
    EXPECT_EQ(s.gun.equipped_wand(), s.world.inventory_list[1]);
}

// The demo game's player starts with its flask and the starter wand in hand,
// the wand's two cards in its first two positions.
TEST(StartingInventory, TheDemoPlayerCarriesTheFlaskAndTheStarterWand) {
    // Uses the real test game archive instead of Start's small one, so this also fails when the
    // game's player file or wand changes.
    Wak wak{std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"};
    EntityRuntime world{&wak, nullptr};
    GunRuntime gun{wak, world};
    ASSERT_TRUE(gun.ready()) << gun.error();
    const int player = world.create_entity("player");
    world.set_player(player);
    std::unique_ptr<PlayerInventory> inv;
    give_starting_inventory(wak, world, gun, player, inv);

    ASSERT_EQ(world.inventory_list.size(), 2u);
    const int flask = world.inventory_list[0], wand = world.inventory_list[1];
    EXPECT_EQ(world.get_filename(flask), "data/entities/items/kr_flask.xml");
    EXPECT_EQ(inv->item_slots[0], flask);
    EXPECT_EQ(inv->wand_slots[0], wand);
    EXPECT_EQ(gun.equipped_wand(), wand);
    std::vector<std::string> deck;
    // An empty position comes back as card 0, which has no component to read, so it is written as
    // empty text. The wand has four positions and two cards, hence the two empty strings at the
    // end.
    for (int card : inv->wand_cards(wand))
        deck.push_back(card == 0 ? "" : inv->component_value(card, "ItemActionComponent", "action_id"));
    EXPECT_EQ(deck, (std::vector<std::string>{"KR_SPARK", "KR_EMBER", "", ""}));
    EXPECT_DOUBLE_EQ(gun.mana(), 120);
}

TEST(StartingInventory, DeckSwitchesAdaptOnlyTheFirstWand) {
    // One row is one setting of the switches and the state expected of the first wand. An optional
    // without a value leaves its switch unset, while "" sets it to empty text; for the deck these
    // differ, as the first and fourth rows show.
    struct Case {
        const char* what;
        OptionalText spell, deck, mana, fire_wait, reload, mana_charge, capacity;
        std::vector<std::string> cards;
        const char* capacity_text;
        const char* mana_text;
    };
    // A deck replaces the wand's cards, puts the names in upper case and makes the capacity the
    // number of cards, but at least 1: ",A,," gives one card and capacity 1, and "" gives no cards
    // and also 1. A capacity switch overrides that count, so "A" with 26 gives 26. Without a deck
    // the numbers are ignored. A spell alone is added beside OLD and leaves the capacity at 3;
    // with a deck it is replaced too.
    const Case cases[] = {
        {"no switch", {}, {}, {}, {}, {}, {}, {}, {"OLD"}, "3", "50"},
        {"two cards", {}, "kr_a,KR_B", {}, {}, {}, {}, {}, {"KR_A", "KR_B"}, "2", "50"},
        {"empty pieces skipped", {}, ",A,,", {}, {}, {}, {}, {}, {"A"}, "1", "50"},
        {"an empty deck", {}, "", {}, {}, {}, {}, {}, {}, "1", "50"},
        {"a capacity of its own", {}, "A", {}, {}, {}, {}, "26", {"A"}, "26", "50"},
        {"mana alone changes nothing", {}, {}, "900", "1", "2", "3", "26", {"OLD"}, "3", "50"},
        {"with the deck every number", {}, "A", "900", "1", "2", "3", {}, {"A"}, "1", "900"},
        {"a spell card added", "spark", {}, {}, {}, {}, {}, {}, {"OLD", "SPARK"}, "3", "50"},
        {"a spell card before the deck", "spark", "A", {}, {}, {}, {}, {}, {"A"}, "1", "50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoreSwitches& sw = core_switches();
        // The guards are made before Start and last until the end of this pass, so the switches
        // hold while give() reads them.
        test::SwitchGuard spell(sw.spell, c.spell), deck(sw.deck, c.deck), mana(sw.mana, c.mana),
            fire_wait(sw.fire_wait, c.fire_wait), reload(sw.reload, c.reload),
            mana_charge(sw.mana_charge, c.mana_charge), capacity(sw.capacity, c.capacity);
        // A potion first: the switches skip it and take the first wand.
        Start s(player_file(entry("data/entities/items/pickup/potion_water.xml") +
                            entry("data/entities/items/starting_wand.xml") +
                            entry("data/entities/items/starting_bomb_wand.xml")));
        s.give();
        const int potion = s.world.inventory_list.at(0), wand = s.world.inventory_list.at(1);
        EXPECT_EQ(s.card_names(wand), c.cards);
        // The second wand keeps its card and the potion gets none, which shows that the deck went
        // to one wand only.
        EXPECT_EQ(s.card_names(s.world.inventory_list.at(2)), std::vector<std::string>{"OLD"});
        EXPECT_TRUE(s.world.get_children(potion).empty());
        EXPECT_EQ(s.field(wand, "AbilityComponent", "gun_config.deck_capacity"), c.capacity_text);
        // The mana switch sets both the maximum and the current mana, so 900 makes the wand start
        // full.
        EXPECT_EQ(s.field(wand, "AbilityComponent", "mana_max"), c.mana_text);
        EXPECT_EQ(s.field(wand, "AbilityComponent", "mana"), c.mana_text);
        // In the table the row with both deck and mana also sets the other three numbers to 1, 2
        // and 3. In the other rows the wand keeps 9 and 20 from its file, and a charge speed of
        // 10, which its file does not give.
        const bool numbers = c.deck && c.mana;
        EXPECT_EQ(s.field(wand, "AbilityComponent", "gunaction_config.fire_rate_wait"), numbers ? "1" : "9");
        EXPECT_EQ(s.field(wand, "AbilityComponent", "gun_config.reload_time"), numbers ? "2" : "20");
        EXPECT_EQ(s.field(wand, "AbilityComponent", "mana_charge_speed"), numbers ? "3" : "10");
        EXPECT_EQ(s.gun.equipped_wand(), wand);
    }
}

TEST(StartingInventory, FlaskStartFillsEveryPotion) {
    struct Case {
        const char* value;
        const char* mix;
    };
    // A bare number is an amount of water. Pairs are separated by semicolons: "a:1;b:2" comes out
    // with the larger amount first, a piece without a colon is dropped, and a trailing semicolon
    // does no harm. "x:y:3" keeps the colon inside its name. An amount of 0 leaves the mix empty,
    // though the field is still set.
    const Case cases[] = {
        {"500", "water:500"}, {"a:1;b:2", "b:2;a:1"}, {"a:1;junk;b:2;", "b:2;a:1"}, {"x:y:3", "x:y:3"}, {"0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        test::SwitchGuard flask(core_switches().flask_start, OptionalText(c.value));
        Start s(player_file(entry("data/entities/items/pickup/potion_water.xml") +
                            entry("data/entities/items/pickup/potion_water.xml") +
                            entry("data/entities/items/starting_wand.xml")));
        s.give();
        for (int potion : {s.world.inventory_list[0], s.world.inventory_list[1]})
            EXPECT_EQ(s.field(potion, "MaterialInventoryComponent", "count_per_material_type.mix"), c.mix);
        EXPECT_EQ(s.field(s.world.inventory_list[2], "ItemComponent", "is_pickable"), "0");
    }
    // The guard ended with the loop, so this start has no flask switch, and the mix field must be
    // absent rather than empty.
    Start s(player_file(entry("data/entities/items/pickup/potion_water.xml")));
    s.give();
    EXPECT_EQ(s.field(s.world.inventory_list[0], "MaterialInventoryComponent", "count_per_material_type.mix"),
              "<none>");
}

TEST(StartingInventory, FlaskComponentsUnlimitedSpellsAndLooseCards) {
    test::SwitchGuard debug(core_switches().flask_debug, true);
    test::SwitchGuard unlimited(core_switches().unlimited, true);
    // Unlike in a deck, the empty piece between the two commas is not skipped: it becomes a card
    // with an empty name.
    test::SwitchGuard full(core_switches().full, OptionalText("KR_X,,KR_Y"));
    Start s(player_file(entry("data/entities/items/pickup/potion_water.xml") +
                        entry("data/entities/items/starting_wand.xml")));
    // The flask listing is printed while give() runs, so the capture must start before it.
    testing::internal::CaptureStdout();
    s.give();
    // Fields are listed in alphabetical order with nested names joined by dots. The Lua component
    // also shows fields that kPotion does not set, such as execute_times=0, and a component with
    // nothing to show ends at its colon.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "flask comp ItemComponent:\n"
              "flask comp LuaComponent: execute_every_n_frame=5 execute_on_added=0 execute_times=0 "
              "remove_after_executed=0 script_source_file=data/scripts/drink.lua\n"
              "flask comp MaterialInventoryComponent: count_per_material_type.Material.count=1000 "
              "count_per_material_type.Material.material=water\n");
    EXPECT_EQ(s.field(s.world.world_state_entity(), "WorldStateComponent", "perk_infinite_spells"), "1");

    // Potion, wand and three loose cards make five, so the cards start at index 2.
    ASSERT_EQ(s.world.inventory_list.size(), 5u);
    const std::vector<std::string> names = {"KR_X", "", "KR_Y"};
    for (size_t i = 0; i < names.size(); ++i) {
        const int card = s.world.inventory_list[2 + i];
        EXPECT_EQ(s.world.get_name(card), names[i]);
        EXPECT_EQ(s.field(card, "ItemActionComponent", "action_id"), names[i]);
        EXPECT_EQ(s.field(card, "ItemComponent", "is_pickable"), "0");
        EXPECT_EQ(s.world.find_entity(card)->parent, s.player);
        EXPECT_EQ(s.inv->location_of(card).kind, 0);
    }
}

}  // namespace
}  // namespace kr
