// The inventory screen of a tick: the HUD scale and the wand rows, the
// wand-editing rule, drag and drop, the throws and the tooltips.
#include "core/stages/inventory_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "item_fixture.h"

namespace kr::test {
namespace {

struct Release {
    int item;
    double x, y, vx, vy;
};

// A 1280-wide window (s = 2): bar slot i at (45i + 46, 46), full slot i at (45i + 428, 46), 40 px square; the
// first wand row at y 106 with its card slots at (40i + 56, 176), 36 px square.
struct Screen : ItemFixture {
    InventoryScreenState st;
    InventoryInputs in;
    int wand_slot = 0, item_slot = -1;
    std::vector<std::string> sounds;
    std::vector<Release> released;

    explicit Screen(const std::map<std::string, std::string>& files = item_files()) : ItemFixture(files) {
        in.window_width = 1280;
        in.controllable = true;
        in.open = true;
        in.mouse_moved = true;
        in.player_x = 100;
        in.player_y = 50;
    }
    void tick() {
        ItemImages i = items();
        InventoryServices s;
        s.play_sound = [this](std::string_view e) { sounds.emplace_back(e); };
        s.release_item = [this](int item, double x, double y, double vx, double vy) {
            released.push_back({item, x, y, vx, vy});
        };
        run_inventory_screen(st, i, inventory, wand_slot, item_slot, in, s);
        ++in.frame;
    }
    // The mouse at (x, y) with the left button held or up, for one tick.
    void mouse(int x, int y, bool held) {
        in.mouse_x = x;
        in.mouse_y = y;
        if (held && !in.left_held) ++in.left_presses;
        if (!held && in.left_held) ++in.left_releases;
        in.left_held = held;
        tick();
    }
    // Press at (x0, y0), hold at (x1, y1), release there.
    void drag(int x0, int y0, int x1, int y1) {
        mouse(x0, y0, true);
        mouse(x1, y1, true);
        mouse(x1, y1, false);
    }
    int held_wand(int capacity) {
        const int w = make_wand({{"gun_config.deck_capacity", std::to_string(capacity)}, {"use_gun_script", "1"}});
        inventory.wand_slots[0] = w;
        return w;
    }
    int card_in(int wand, int slot, const std::string& action = "BOLT") {
        return add_card(wand, action, {{"inventory_slot.x", std::to_string(slot)}});
    }
};

TEST(InventoryScreen, TheScaleFollowsTheWindowWidth) {
    for (const auto& [width, s] : {std::pair{1000, 1}, {2000, 3}, {2560, 4}}) {
        Screen f;
        f.in.window_width = width;
        f.in.open = false;
        f.tick();
        ASSERT_EQ(f.st.rects.size(), 8u) << width;  // the bar alone
        EXPECT_EQ(f.st.rects[0].x, 23 * s);
        EXPECT_EQ(f.st.rects[1].x, int(22.5 * s) + 23 * s) << width;
        EXPECT_EQ(f.st.rects[5].location, (InventoryLocation{2, 0, 1}));
        EXPECT_EQ(f.st.rects[0].w, 20 * s);
    }
    // A wand of capacity 0 still gets a 166s row and no card slots.
    Screen f;
    f.held_wand(0);
    f.tick();
    ASSERT_GE(f.st.hud.boxes.size(), 3u);
    EXPECT_EQ(f.st.hud.boxes[2].w, 166 * 2);
    EXPECT_TRUE(f.st.hud.boxes[2].highlighted);
    EXPECT_EQ(f.st.rects.size(), 8u + 16u + 1u);
    EXPECT_EQ(f.st.rects.back().location, (InventoryLocation{1, 0, 0}));
    EXPECT_EQ(f.st.hud.tooltip.size(), 0u);
}

TEST(InventoryScreen, TheWandEditingRule) {
    Screen f;
    const int player = f.world.create_entity("player");
    const int area = f.world.create_entity("workshop");
    f.world.add_tag(area, "workshop_aabb");
    f.world.set_transform(area, 100, 50, 0, 1, 1);
    f.world.add_component(area, "HitboxComponent",
                          {{"aabb_min_x", "-10"}, {"aabb_max_x", "10"}, {"aabb_min_y", "-5"}, {"aabb_max_y", "5"}});
    const struct {
        double x, y;
        bool allowed;
    } spots[] = {{110, 55, true}, {90, 45, true}, {110.5, 50, false}, {100, 44.9, false}};
    for (const auto& c : spots) {
        EXPECT_EQ(wand_editing_allowed(f.st, f.world, player, c.x, c.y, false), c.allowed) << c.x << "," << c.y;
        EXPECT_EQ(f.st.in_workshop, c.allowed);
    }
    // Outside: an effect allows it, a NO_WAND_EDITING effect takes it back, the switch always allows it.
    int effect = f.world.create_entity("effect");
    f.world.add_component(effect, "GameEffectComponent", {{"effect", "EDIT_WANDS_EVERYWHERE"}});
    f.world.add_child(player, effect);
    EXPECT_TRUE(wand_editing_allowed(f.st, f.world, player, 0, 0, false));
    effect = f.world.create_entity("effect");
    f.world.add_component(effect, "GameEffectComponent", {{"effect", "NO_WAND_EDITING"}});
    f.world.add_child(player, effect);
    EXPECT_FALSE(wand_editing_allowed(f.st, f.world, player, 0, 0, false));
    EXPECT_TRUE(wand_editing_allowed(f.st, f.world, player, 0, 0, true));
    f.in.player = player;
    f.in.player_x = f.in.player_y = 0;
    f.tick();
    EXPECT_FALSE(f.inventory.can_edit_wands);
}

TEST(InventoryScreen, CardsStayPutWhileEditingIsOff) {
    Screen f;
    const int wand = f.held_wand(3);
    const int card = f.card_in(wand, 0);
    f.tick();
    EXPECT_TRUE(f.st.hud.lines[16].locked);  // the card slot after the sixteen full slots
    f.drag(74, 194, 448, 66);
    f.in.shift = true;
    f.drag(74, 194, 74, 194);
    EXPECT_EQ(f.inventory.entity_at({4, wand, 0}), card);
    EXPECT_EQ(f.inventory.entity_at({3, 0, 0}), 0);
    EXPECT_TRUE(f.sounds.empty());
    EXPECT_TRUE(f.released.empty());
}

TEST(InventoryScreen, DragsStartBeyondThreeScaledPixels) {
    Screen f;
    f.in.edit_everywhere = true;
    const int wand = f.held_wand(3);
    const int card = f.card_in(wand, 0);
    // 6 px is within 3s: a click, no drag; Shift-click moves the card to the first free full slot.
    f.mouse(60, 180, true);
    f.mouse(66, 180, true);
    EXPECT_FALSE(f.st.drag.dragging);
    EXPECT_TRUE(f.st.hud.drag_shown);  // the icon follows the mouse before the threshold too
    f.in.shift = true;
    f.mouse(66, 180, false);
    EXPECT_EQ(f.inventory.entity_at({3, 0, 0}), card);
    EXPECT_EQ(f.st.clicked, (InventoryLocation{4, wand, 0}));
    f.in.shift = false;

    // Back from the full slot onto card slot 1 of the wand: 7 px more than the press starts the drag.
    f.mouse(430, 50, true);
    f.mouse(437, 50, true);
    EXPECT_TRUE(f.st.drag.dragging);
    f.mouse(120, 190, true);
    f.mouse(120, 190, false);
    EXPECT_EQ(f.inventory.entity_at({4, wand, 1}), card);
    EXPECT_EQ(f.sounds, (std::vector<std::string>{"ui/item_move_over_new_slot", "ui/item_move_over_new_slot",
                                                  "ui/item_move_success"}));
}

TEST(InventoryScreen, DropsOnTheirOwnPlaceOrBesideASlotDoNothing) {
    Screen f;
    f.in.edit_everywhere = true;
    const int wand = f.held_wand(3);
    const int card = f.card_in(wand, 0);
    f.drag(60, 180, 85, 205);  // within its own 36 px slot
    f.sounds.erase(std::remove(f.sounds.begin(), f.sounds.end(), "ui/item_move_over_new_slot"), f.sounds.end());
    EXPECT_TRUE(f.sounds.empty());
    f.drag(60, 180, 93, 180);  // 1 px right of the slot: within 2s of it
    EXPECT_EQ(f.inventory.entity_at({4, wand, 0}), card);
    EXPECT_TRUE(f.released.empty());
}

TEST(InventoryScreen, DropsOutsideThrowWithAim) {
    Screen f;
    f.in.edit_everywhere = true;
    const int wand = f.held_wand(3);
    const int card = f.card_in(wand, 0);
    f.in.mouse_world = std::pair<double, double>{160, 45};  // 60 right of the start point (100, 45)
    f.drag(60, 180, 600, 500);
    ASSERT_EQ(f.released.size(), 1u);
    EXPECT_EQ(f.released[0].item, card);
    EXPECT_DOUBLE_EQ(f.released[0].x, 100);
    EXPECT_DOUBLE_EQ(f.released[0].y, 45);
    EXPECT_DOUBLE_EQ(f.released[0].vx, 160.0 / 60.0);
    EXPECT_DOUBLE_EQ(f.released[0].vy, 0);
    EXPECT_EQ(f.sounds.back(), "ui/item_remove");
}

TEST(InventoryScreen, TheHeldWandIsThrown) {
    Screen f;
    const int wand = f.held_wand(3);
    f.in.open = false;
    f.in.mouse_world = std::pair<double, double>{100, 45};  // on the start point: no velocity
    f.in.right_held = true;
    f.tick();
    f.tick();  // held, no new press
    f.in.right_held = false;
    f.in.automated = true;
    f.in.throw_wand_at = f.in.frame;
    f.in.mouse_world = std::pair<double, double>{100, 105};
    f.tick();
    f.in.q_pressed = true;  // Q throws without aim
    f.tick();
    ASSERT_EQ(f.released.size(), 3u);
    for (const Release& r : f.released) EXPECT_EQ(r.item, wand);
    EXPECT_EQ(f.released[0].vx, 0);
    EXPECT_EQ(f.released[0].vy, 0);
    EXPECT_DOUBLE_EQ(f.released[1].vy, 160.0 / 60.0);
    EXPECT_EQ(f.released[2].vy, 0);
    // Never with an item in the hand or the screen open.
    f.item_slot = 0;
    f.tick();
    f.item_slot = -1;
    f.in.open = true;
    f.tick();
    EXPECT_EQ(f.released.size(), 3u);
}

std::vector<std::string> texts_of(const InventoryHud& hud) {
    std::vector<std::string> out;
    for (const TooltipLine& l : hud.tooltip) out.push_back(l.text + (l.value.empty() ? "" : " = " + l.value));
    return out;
}

TEST(InventoryScreen, TooltipsOfCardsWandsAndOtherItems) {
    std::map<std::string, std::string> files = item_files();
    std::string& gun = files["data/scripts/gun/gun.lua"];
    gun.replace(gun.find("'a bolt'"), 8, "'a bolt of pure light that flies far and straight through the air'");
    Screen f(files);
    const int wand = f.make_wand({{"gun_config.actions_per_round", "2.96"},
                                  {"mana_max", "2.9"},
                                  {"gunaction_config.fire_rate_wait", "10"},
                                  {"gunaction_config.spread_degrees", "-3"},
                                  {"ui_name", "$kr_named"}});
    InventoryHud hud;
    ItemImages items = f.items();
    build_item_tooltip(items, wand, hud);
    EXPECT_EQ(texts_of(hud),
              (std::vector<std::string>{"OLD OAK", "", "inventory_shuffle = No", "inventory_actionspercast = 3",
                                        "inventory_castdelay = 0.17 s", "inventory_rechargetime = 0.00 s",
                                        "inventory_manamax = 2.9", "inventory_manachargespeed = 10",
                                        "inventory_capacity = 0", "inventory_spread = -3 DEG"}));
    EXPECT_EQ(hud.tooltip[2].colour, 0xffb4b4b4u);

    // A card with 3 uses left and a long description.
    const int card = f.add_card(wand, "BOLT", {{"uses_remaining", "3"}});
    InventoryHud card_hud;
    build_item_tooltip(items, card, card_hud);
    const std::vector<std::string> rows = texts_of(card_hud);
    ASSERT_GE(rows.size(), 9u);
    EXPECT_EQ(rows[0].substr(rows[0].size() - 4), " (3)");
    EXPECT_EQ(rows[2], "a bolt of pure light that flies far");  // 35 letters: the next word does not fit
    EXPECT_EQ(rows[3], "and straight through the air");
    EXPECT_EQ(card_hud.tooltip[2].colour, 0xffe6e6e6u);
    EXPECT_EQ(rows.back(), "inventory_usesremaining = 3");
    EXPECT_NE(card_hud.tooltip_image, nullptr);

    // An unknown action shows nothing; a flask its largest material and total; a thing its name.
    InventoryHud none;
    build_item_tooltip(items, f.add_card(wand, "NOT_AN_ACTION"), none);
    EXPECT_TRUE(none.tooltip.empty());
    InventoryHud flask;
    build_item_tooltip(items, f.flask(""), flask);
    EXPECT_EQ(texts_of(flask), (std::vector<std::string>{"flask", "empty = 0"}));
    InventoryHud named;
    const int thing_with_name = f.world.create_entity("thing");
    f.world.add_component(thing_with_name, "ItemComponent", {{"item_name", "$kr_named"}});
    f.world.add_component(thing_with_name, "ItemComponent", {{"item_name", ""}});
    build_item_tooltip(items, thing_with_name, named);
    EXPECT_EQ(texts_of(named), (std::vector<std::string>{"Old Oak"}));
    InventoryHud thing;
    build_item_tooltip(items, f.world.create_entity(""), thing);
    EXPECT_EQ(texts_of(thing), (std::vector<std::string>{"item"}));
    EXPECT_EQ(format_stat_number(2.96), "3");
    EXPECT_EQ(format_stat_number(2.9), "2.9");
}

TEST(InventoryScreen, TheDropLogLine) {
    Screen f;
    f.in.edit_everywhere = true;
    f.in.log = true;
    const int wand = f.held_wand(3);
    const int card = f.card_in(wand, 0);
    testing::internal::CaptureStdout();
    f.drag(60, 180, 448, 66);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "frame 2: item " + std::to_string(card) + " dropped on slot kind 3 index 0\n");
}

}  // namespace
}  // namespace kr::test
