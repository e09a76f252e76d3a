// The wand and spell card panels: compared values in colour, the rows' own
// formats, the card-slot grid and the always-cast row, the wrapped
// description, the card picture beside the rows and the upright wand sprite.
#include "ui/info_panels.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "item_fixture.h"

namespace kr::test {
namespace {

// Builds wand and spell card panels into an InfoPanel and compares its boxes, lines and texts with
// positions worked out by hand, so nothing is drawn. The expected places are layout units times
// kS, added to the origin kX, kY where they are absolute. The builders append in a fixed order
// that the tests index into: the title first, then a label and a value per row. Pictures and card
// slots share the list of lines and are told apart by the slot flag. The last test checks the
// labels and icons against the demo game's archive.
constexpr int32_t kS = 2;
constexpr int32_t kX = 10, kY = 20;

PanelPlace place(int32_t width) { return {kX, kY, width, kS, 1}; }

// The value text of a wand row: after the title, a label and a value per row.
const PanelText& value_of(const InfoPanel& panel, int row) { return panel.texts[size_t(2 + 2 * row)]; }

// Keeps the panel's order, which the tests rely on: always-cast slots come before the deck's
// slots. Icons and the wand sprite are left out, as they have no slot flag.
std::vector<PanelLine> slots_of(const InfoPanel& panel) {
    std::vector<PanelLine> slots;
    for (const PanelLine& line : panel.lines)
        if (line.slot) slots.push_back(line);
    return slots;
}

TEST(InfoPanels, ComparedValuesAndTheirFormats) {
    ItemFixture f;
    ItemImages items = f.items();
    const int a = f.make_wand({{"gunaction_config.fire_rate_wait", "10"},
                               {"gunaction_config.spread_degrees", "-5.5"},
                               {"gun_config.shuffle_deck_when_empty", "1"},
                               {"gun_config.actions_per_round", "1"},
                               {"mana_max", "100"}});
    // The second wand is the one compared against. Its spread differs by 0.0000000001, which must
    // count as equal, so that row keeps the neutral colour.
    const int b = f.make_wand({{"gunaction_config.fire_rate_wait", "20"},
                               {"gunaction_config.spread_degrees", "-5.5000000001"},
                               {"gun_config.shuffle_deck_when_empty", "1"},
                               {"gun_config.actions_per_round", "2"},
                               {"mana_max", "100"}});
    InfoPanel panel;
    build_wand_panel(items, a, place(129 * kS), panel, b, false);
    EXPECT_EQ(value_of(panel, 0).text, "Yes");
    // The wait is in frames at 60 a second: 10 / 60 = 0.1667, shown as 0.17 s.
    EXPECT_EQ(value_of(panel, 2).text, "0.17 s");
    EXPECT_EQ(value_of(panel, 7).text, "-5.5 DEG");
    EXPECT_EQ(value_of(panel, 4).text, "100");
    EXPECT_EQ(value_of(panel, 2).colour, 0xff6ed25au);  // the smaller delay is the better
    EXPECT_EQ(value_of(panel, 1).colour, 0xffe25a4au);  // fewer spells per cast the worse
    // Rows whose values match the other wand's stay in the neutral colour.
    for (int row : {0, 3, 4, 5, 6, 7}) EXPECT_EQ(value_of(panel, row).colour, 0xffe6e6e6u) << row;
    EXPECT_EQ(value_of(panel, 2).x, kX + 77 * kS);
    // Rows are 8 units high and start 23 units down, so row 2 is at 23 + 16 and the icon of row 4
    // below is at 23 + 32.
    EXPECT_EQ(value_of(panel, 2).y, kY + 23 * kS + 16 * kS);
    EXPECT_EQ(panel.texts[1].text, "Shuffle");  // no translation: the label

    // Only the row with an icon gets a picture line.
    ASSERT_EQ(panel.lines.size(), 1u);
    // The picture is the 5 x 3 mana icon, the one wand stat icon in the fixture's archive, drawn a
    // unit per pixel; the rows whose icon is missing still show their texts.
    EXPECT_EQ(panel.lines[0].x, kX + 7 * kS);
    EXPECT_EQ(panel.lines[0].y, kY + 23 * kS + 32 * kS);
    EXPECT_EQ(panel.lines[0].w, 5 * kS);

    // A wand without an AbilityComponent shows the defaults; the title is upper-cased.
    InfoPanel bare;
    // A comparison wand of 0 means none, and the last argument asks for the highlighted box.
    build_wand_panel(items, f.world.create_entity("stick"), place(129 * kS), bare, 0, true);
    EXPECT_EQ(bare.texts[0].text, "ROD");
    EXPECT_EQ(value_of(bare, 0).text, "No");
    EXPECT_EQ(value_of(bare, 1).text, "0");
    EXPECT_TRUE(bare.boxes[0].highlighted);
    // A made wand with no fields given reads 1 here, unlike the entity without the component,
    // which shows 0 above.
    EXPECT_EQ(wand_stat_value(f.world, f.make_wand({}), 1), 1.0);
    // The index counts the stats, not the panel's rows: the spread is stat 9 but stands on row 7.
    EXPECT_EQ(wand_stat_value(f.world, a, 9), -5.5);
}

TEST(InfoPanels, CardSlotColumnsAndTheAlwaysCastRow) {
    ItemFixture f;
    ItemImages items = f.items();
    struct Case {
        int capacity;
        int32_t width;
        int32_t height;
    } cases[] = {{26, 378, 96 + 12 + 9}, {3, 129, 96 + 12 + 9}, {0, 129, 105}};
    for (const Case& c : cases) {
        InfoPanel panel;
        const int wand = f.make_wand({{"gun_config.deck_capacity", std::to_string(c.capacity)}});
        EXPECT_EQ(build_wand_panel(items, wand, place(c.width * kS), panel, 0, false), c.height * kS);
        EXPECT_EQ(panel.boxes[0].h, c.height * kS);
        const std::vector<PanelLine> slots = slots_of(panel);
        ASSERT_EQ(slots.size(), size_t(c.capacity));
        for (size_t k = 0; k < slots.size(); ++k) {
            EXPECT_EQ(slots[k].x, kX + kS * (int32_t(k) * 14 + 7));
            EXPECT_EQ(slots[k].y, kY + 96 * kS);
            EXPECT_EQ(slots[k].w, 12 * kS);
        }
    }

    // Capacity 9 at the narrowest width wraps after 8 columns; a card shows its type and picture.
    const int wand = f.make_wand({{"gun_config.deck_capacity", "9"}});
    // Slot x 8 is the ninth place, the first one of the second row.
    const int bolt = f.add_card(wand, "BOLT", {{"inventory_slot.x", "8"}});
    f.add_card(wand, "FIXED_ONE", {}, {{"permanently_attached", "1"}});
    f.add_card(wand, "BOLT", {}, {{"permanently_attached", "1"}});
    InfoPanel panel;
    EXPECT_EQ(build_wand_panel(items, wand, place(129 * kS), panel, 0, false), (96 + 16 + 26 + 9) * kS);
    const std::vector<PanelLine> slots = slots_of(panel);
    // Two always-cast slots and nine deck slots; empty places get a slot too, so the count follows
    // the capacity and not the cards.
    ASSERT_EQ(slots.size(), 11u);
    EXPECT_EQ(slots[0].x, kX + 77 * kS);  // the always-cast slots first
    EXPECT_EQ(slots[1].x, kX + 91 * kS);
    EXPECT_EQ(slots[0].y, kY + 96 * kS);
    EXPECT_EQ(slots[0].action_type, -1);  // an unknown action: an empty slot
    EXPECT_EQ(slots[1].action_type, 0);
    const PanelLine& last = slots[10];
    EXPECT_EQ(last.x, kX + 7 * kS);
    EXPECT_EQ(last.y, kY + (96 + 16 + 14) * kS);
    EXPECT_EQ(last.image, ui_image(f.ui, "bolt.png"));
    // Needed beside the check above, which two null pictures would also pass.
    EXPECT_NE(last.image, nullptr);
    EXPECT_EQ(f.inventory.wand_cards(wand)[8], bolt);
    EXPECT_EQ(panel.texts.back().text, "Always casts");
    EXPECT_EQ(panel.texts.back().x, kX + 17 * kS);
}

TEST(InfoPanels, DescriptionsWrapAtTheLastSpaceThatFits) {
    const std::string letters(80, 'x');
    // Without a space to break at, the text is cut at the limit: 80 letters give 34, 34 and 12.
    const std::vector<std::string> cut = wrap_text(letters, 34);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].size(), 34u);
    EXPECT_EQ(cut[1].size(), 34u);
    EXPECT_EQ(cut[2].size(), 12u);
    EXPECT_EQ(wrap_text("abc def", 34), std::vector<std::string>{"abc def"});
    // "aaaa bbbb" is exactly 9 long and still fits. A limit of 10 gives the same lines, because
    // the space at the break is dropped.
    EXPECT_EQ(wrap_text("aaaa bbbb cccc", 9), (std::vector<std::string>{"aaaa bbbb", "cccc"}));
    EXPECT_EQ(wrap_text("aaaa bbbb cccc", 10), (std::vector<std::string>{"aaaa bbbb", "cccc"}));
    EXPECT_EQ(wrap_text("aaaa bbbb cccc", 6), (std::vector<std::string>{"aaaa", "bbbb", "cccc"}));
    EXPECT_TRUE(wrap_text("", 34).empty());
}

TEST(InfoPanels, SpellCardPanels) {
    ItemFixture f;
    ItemImages items = f.items();
    const int wand = f.make_wand({});
    const PanelPlace card_place{kX, kY, 160 * kS, kS, 1};
    for (const char* uses : {"3", "-1"}) {
        const int card = f.add_card(wand, "BOLT", {{"uses_remaining", uses}});
        InfoPanel panel;
        const int32_t height = build_spell_card_panel(items, card, card_place, panel);
        // A negative count means unlimited uses: the title then has no number and the uses row is
        // left out.
        const bool limited = uses[0] != '-';
        EXPECT_EQ(panel.texts[0].text, limited ? "BOLT OF LIGHT (3)" : "BOLT OF LIGHT");
        EXPECT_EQ(panel.texts[0].colour, 0xffffffffu);
        const int32_t end = kY + height - 5 * kS;  // the row position after the rows
        // Rows are 9 units high, so three take 27 and two take 18. They start 22 units down, and 5
        // more units close the panel below them.
        EXPECT_EQ(end, kY + (22 + (limited ? 27 : 18)) * kS);
        ASSERT_EQ(panel.lines.size(), 1u);
        const PanelLine& picture = panel.lines[0];
        EXPECT_EQ(picture.w, 4 * kS);
        // The picture is set 8 units in from the right edge, and it is 4 units wide for a bolt
        // picture of 2 pixels.
        EXPECT_EQ(picture.x, kX + 160 * kS - 8 * kS - 4 * kS);
        EXPECT_EQ(picture.y, end - kS - (limited ? 27 : 18) * kS);
        EXPECT_EQ(panel.texts[4].text, "5");  // the mana drain
        EXPECT_EQ(panel.texts[4].x, kX + 92 * kS);
        // The title plus a label and a value per row: 1 + 2 x 3 = 7, or 1 + 2 x 2 = 5.
        EXPECT_EQ(panel.texts.size(), limited ? 7u : 5u);
    }

    InfoPanel none;
    // A card with an unknown action returns height 0 and leaves the panel untouched, so a caller
    // can tell that there is nothing to show.
    EXPECT_EQ(build_spell_card_panel(items, f.add_card(wand, "NOTHING"), card_place, none), 0);
    EXPECT_TRUE(none.boxes.empty() && none.lines.empty() && none.texts.empty());
    // Odd type numbers still give a usable key: -3 gives the projectile one and 12 the passive
    // one.
    EXPECT_STREQ(action_type_key(-3), "$inventory_actiontype_projectile");
    EXPECT_STREQ(action_type_key(12), "$inventory_actiontype_passive");
}

TEST(InfoPanels, TheWandSpriteStandsUprightAndIsTurnedOnce) {
    Image source;
    source.width = 3;
    source.height = 2;
    source.pixels = {1, 2, 3, 4, 5, 6};
    const Image turned = turned_quarter_left(source);
    EXPECT_EQ(turned.width, 2);
    EXPECT_EQ(turned.height, 3);
    // The source's right column becomes the top row, read downwards: 3 and 6, then 2 and 5, then 1
    // and 4.
    EXPECT_EQ(turned.pixels, (std::vector<uint32_t>{3, 6, 2, 5, 1, 4}));

    ItemFixture f;
    ItemImages items = f.items();
    const int wand = f.make_wand({{"sprite_file", "data/items_gfx/plain_wand.png"}});
    InfoPanel first, second;
    build_wand_panel(items, wand, place(129 * kS), first, 0, false);
    build_wand_panel(items, wand, place(129 * kS), second, 0, false);
    const PanelLine& sprite = first.lines.back();
    // The 6 x 4 sprite is 4 x 6 once turned and is drawn at 2 units per pixel. It is placed by its
    // centre, 14 units from the right edge and 49 units down, so a larger sprite grows evenly
    // around that point.
    EXPECT_EQ(sprite.w, 2 * kS * 4);
    EXPECT_EQ(sprite.h, 2 * kS * 6);
    EXPECT_EQ(sprite.x, kX + 129 * kS - 14 * kS - sprite.w / 2);
    EXPECT_EQ(sprite.y, kY + 49 * kS - sprite.h / 2);
    // Both panels point at the same turned picture, so building a panel again adds nothing to the
    // cache.
    EXPECT_EQ(second.lines.back().image, sprite.image);
    EXPECT_EQ(f.caches.turned_sprites.size(), 1u);
}

TEST(InfoPanels, TheDemoGameNamesEveryLabelAndDrawsEveryIcon) {
    const Wak demo(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    EntityRuntime world(&demo, nullptr);
    GunRuntime gun(demo, world);
    std::vector<std::string> keys = {"$item_wand", "$inventory_alwayscasts", "$inventory_actiontype",
                                     "$inventory_manadrain", "$inventory_usesremaining"};
    // The keys come from the tables the panels use, so a stat added there is checked here without
    // a change. The empty fallback makes a missing translation fail.
    for (const WandStat& stat : kWandStats) keys.push_back(stat.key);
    for (const char* key : kActionTypeKeys) keys.push_back(key);
    for (const std::string& key : keys) EXPECT_NE(translate_or(&gun.lua(), key, ""), "") << key;
    EXPECT_EQ(translate_or(&gun.lua(), "$inventory_castdelay", ""), "Cast delay");
    // Without a Lua host there is nothing to translate with, and the caller's fallback is
    // returned.
    EXPECT_EQ(translate_or(nullptr, "$inventory_castdelay", "fallback"), "fallback");

    UiImageCache ui;
    ui.wak = &demo;
    std::vector<std::string> icons = {"icon_gun_permanent_actions", "icon_action_type", "icon_mana_drain",
                                      "icon_action_max_uses"};
    for (const WandStat& stat : kWandStats) icons.push_back(stat.icon);
    for (const std::string& icon : icons) EXPECT_NE(ui_image(ui, inventory_icon_path(icon)), nullptr) << icon;
}

}  // namespace
}  // namespace kr::test
