// The player inventory: where picked-up entities go, the drag and drop rules,
// the cards of a wand, the slot fields written back, and the gun runtime kept
// in step with the equipped wand.
#include <gtest/gtest.h>

#include <string>

#include "behaviours/player_inventory.h"
#include "entities/entity_test_support.h"
#include "inventory_test_support.h"
#include "spells/gun_runtime.h"

namespace kr {
namespace {

// A gun.lua that equips any wand and marks every card it is dealt with 7 uses.
constexpr const char* kGunLua = R"(
function ConfigGun_Init(gun) end
function ConfigGunActionInfo_Init(state) end
function _clear_deck(use_state) end
function _add_card_to_deck(action_id, card, uses, identified) ActionUsesRemainingChanged(card, 7) end
actions = {}
)";

// The entity files differ in just the traits that decide where an item belongs: use_gun_script, an
// action component, or a preferred inventory. The rock carries a second, disabled ItemComponent so
// that tests can see whether slot fields reach it too. The wand's deck has room for three cards.
std::unique_ptr<Wak> inventory_archive() {
    return test::make_archive({
        {"data/scripts/gun/gun.lua", kGunLua},
        {"data/scripts/gun/gunaction_generated.lua", "function ConfigGunActionInfo_ReadToLua(action_name) end\n"},
        {"data/e/wand.xml",
         R"(<Entity><ItemComponent/><AbilityComponent use_gun_script="1"><gun_config deck_capacity="3"/></AbilityComponent></Entity>)"},
        {"data/e/staff.xml", R"(<Entity><ItemComponent/><AbilityComponent use_gun_script="0"/></Entity>)"},
        {"data/e/card.xml",
         R"(<Entity><ItemComponent uses_remaining="-1"/><ItemActionComponent action_id="SPARK"/></Entity>)"},
        {"data/e/fixed_card.xml",
         R"(<Entity><ItemComponent/><ItemActionComponent action_id="FIXED" permanently_attached="1"/></Entity>)"},
        {"data/e/flask.xml", R"(<Entity><ItemComponent/><MaterialInventoryComponent/></Entity>)"},
        {"data/e/rock.xml", R"(<Entity><ItemComponent/><ItemComponent _enabled="0"/></Entity>)"},
        {"data/e/potion_FULL.xml", R"(<Entity><ItemComponent preferred_inventory="FULL"/></Entity>)"},
        {"data/e/potion_full.xml", R"(<Entity><ItemComponent preferred_inventory="full"/></Entity>)"},
        {"data/e/potion_Full.xml", R"(<Entity><ItemComponent preferred_inventory="Full"/></Entity>)"},
    });
}

struct InventoryFixture {
    // Members are built in this order and destroyed in reverse. The world points into the archive,
    // and the gun and inventory refer to the world, so do not reorder them.
    std::unique_ptr<Wak> wak = inventory_archive();
    EntityRuntime world{wak.get(), nullptr};
    GunRuntime gun{*wak, world};
    PlayerInventory inv{world, &gun};
    int player = world.create_entity("player");
    int wand_changes = 0;

    InventoryFixture() {
        world.set_player(player);
        // The callback captures this, so a fixture must not be copied or moved.
        inv.on_wand_changed = [this](int) { ++wand_changes; };
    }
    int spawn(const std::string& name) { return test::spawn_item(world, name); }
    int spawn_at(const std::string& name, InventoryLocation loc) { return test::spawn_item_at(inv, name, loc); }
    // Reads the last ItemComponent, counting disabled ones, which for a rock is the disabled one.
    // The entity needs at least one such component, and at() throws when the field was never
    // written.
    std::string slot_field(int entity, const char* field) {
        return world.find_component(world.get_components(entity, "ItemComponent", "", true).back())->fields.at(field);
    }
};

}  // namespace

// GoogleTest finds this through the namespace of the argument type, and that lookup does not see
// into an unnamed namespace. That is why the unnamed one is closed before it and opened again
// after.
void PrintTo(const InventoryLocation& l, std::ostream* os) {
    *os << "{" << l.kind << ", " << l.wand << ", " << l.index << "}";
}

namespace {

TEST(PlayerInventory, PickedUpEntitiesGoWhereTheyPrefer) {
    struct Case {
        const char* file;
        int kind;
    };
    // Kind 1 is a wand slot, 2 an item slot, 3 the full inventory, 4 a position in a wand, and 0
    // means no place. Only the exact spelling FULL sends an item to kind 3. The staff has an
    // ability but no gun script, so it counts as a plain item.
    const Case cases[] = {
        {"wand", 1},        {"card", 3},  {"fixed_card", 3}, {"potion_FULL", 3}, {"potion_full", 2},
        {"potion_Full", 2}, {"flask", 2}, {"rock", 2},       {"staff", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case gets a new fixture, so the first place of the preferred kind is free and the
        // index is 0.
        InventoryFixture f;
        const int id = f.spawn(c.file);
        EXPECT_EQ(f.inv.preferred_location(id), (InventoryLocation{c.kind, 0, 0}));
        ASSERT_TRUE(f.inv.add_item(id));
        EXPECT_EQ(f.inv.location_of(id), (InventoryLocation{c.kind, 0, 0}));
        EXPECT_EQ(f.world.find_entity(id)->parent, f.player);
    }

    // A fifth wand finds no room.
    InventoryFixture f;
    // Four wands fill the wand slots. The fifth is refused rather than put among the items, and
    // stays without a place.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(f.inv.add_item(f.spawn("wand")));
    const int fifth = f.spawn("wand");
    EXPECT_EQ(f.inv.preferred_location(fifth).kind, 0);
    EXPECT_FALSE(f.inv.add_item(fifth));
    EXPECT_EQ(f.inv.location_of(fifth).kind, 0);
}

TEST(PlayerInventory, SlotFieldsNumberTheQuickBarInEveryItemComponent) {
    InventoryFixture f;
    int wands[4], rocks[4];
    // Wands and rocks are picked up in turn, so the numbers cannot simply follow the pickup order:
    // wands take 0 to 3 and items go on from 4 to 7.
    for (int i = 0; i < 4; ++i) {
        wands[i] = f.spawn("wand");
        rocks[i] = f.spawn("rock");
        f.inv.add_item(wands[i]);
        f.inv.add_item(rocks[i]);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.slot_field(wands[i], "inventory_slot.x"), std::to_string(i));
        EXPECT_EQ(f.slot_field(rocks[i], "inventory_slot.x"), std::to_string(4 + i));
        EXPECT_EQ(f.slot_field(rocks[i], "inventory_slot.y"), "0");
        for (int c : f.world.get_components(rocks[i], "ItemComponent", "", true))  // the disabled one too
            EXPECT_EQ(f.world.find_component(c)->fields.at("inventory_slot.x"), std::to_string(4 + i));
    }
}

// The layout every move case starts from: two wands with cards, a loose card
// in the full inventory, and three items in the quick bar.
struct Layout : InventoryFixture {
    // Later members use the ids of earlier ones, so the wands must be declared before their cards.
    // The base class is complete by then, which makes inv usable here.
    int w1 = spawn_at("wand", {1, 0, 0});
    int w2 = spawn_at("wand", {1, 0, 1});
    int c1 = spawn_at("card", {4, w1, 0});
    int c4 = spawn_at("card", {4, w1, 1});
    int c2 = spawn_at("card", {4, w2, 0});
    int c3 = spawn_at("card", {3, 0, 0});
    int flask = spawn_at("flask", {2, 0, 0});
    int full_potion = spawn_at("potion_FULL", {2, 0, 1});
    int rock = spawn_at("rock", {2, 0, 2});
};

TEST(PlayerInventory, DragAndDropRules) {
    using E = int Layout::*;
    // Entities are named by pointers to members because their ids exist only once a Layout has
    // been built for the case.
    struct Case {
        const char* what;
        E entity;
        int kind;
        E wand;  // for kind 4
        int index;
        bool can_edit;
        bool moved;
        InventoryLocation after;  // wand 0 here: the case's wand
        E other = nullptr;        // the occupant, swapped to the entity's old place
        int wand_changes = 0;
    };
    // The expected counts fit one change for each card leaving a wand and one for each entering. A
    // loose card going in makes 1, a move within a wand 2, a swap of two wand cards 4, and moving
    // whole wands 0. With editing locked, cards may not cross a wand's border, but moves inside
    // one wand or the full inventory still work.
    const Case cases[] = {
        {"a wand onto an item slot", &Layout::w1, 2, nullptr, 3, true, false, {1, 0, 0}},
        {"a card onto a wand slot", &Layout::c3, 1, nullptr, 2, true, false, {3, 0, 0}},
        {"a card onto an item slot", &Layout::c3, 2, nullptr, 3, true, false, {3, 0, 0}},
        {"a flask into a wand", &Layout::flask, 4, &Layout::w1, 2, true, false, {2, 0, 0}},
        {"a plain item into the full inventory", &Layout::rock, 3, nullptr, 5, true, false, {2, 0, 2}},
        {"locked: a card into a wand", &Layout::c3, 4, &Layout::w1, 2, false, false, {3, 0, 0}},
        {"locked: a card out of its wand", &Layout::c1, 3, nullptr, 5, false, false, {4, 0, 0}},
        {"locked: a card within its wand", &Layout::c1, 4, &Layout::w1, 2, false, true, {4, 0, 2}, nullptr, 2},
        {"locked: two cards of one wand swap", &Layout::c1, 4, &Layout::w1, 1, false, true, {4, 0, 1}, &Layout::c4, 4},
        {"locked: the full inventory rearranged", &Layout::c3, 3, nullptr, 5, false, true, {3, 0, 5}},
        {"locked: a FULL item into the full inventory", &Layout::full_potion, 3, nullptr, 5, false, true, {3, 0, 5}},
        {"a card into a wand", &Layout::c3, 4, &Layout::w1, 2, true, true, {4, 0, 2}, nullptr, 1},
        {"cards of two wands swap", &Layout::c1, 4, &Layout::w2, 0, true, true, {4, 0, 0}, &Layout::c2, 4},
        {"two wands swap", &Layout::w1, 1, nullptr, 1, true, true, {1, 0, 1}, &Layout::w2},
        {"a wand to a free wand slot", &Layout::w1, 1, nullptr, 3, true, true, {1, 0, 3}},
        {"a wand onto its own slot", &Layout::w1, 1, nullptr, 0, true, false, {1, 0, 0}},
        {"a card onto its own position", &Layout::c1, 4, &Layout::w1, 0, true, false, {4, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout f;
        f.inv.can_edit_wands = c.can_edit;
        // Discards whatever was counted while the layout was being filled.
        f.wand_changes = 0;
        const int e = f.*c.entity;
        const int wand = c.wand ? f.*c.wand : 0;
        const InventoryLocation before = f.inv.location_of(e);
        // False also covers a drop onto the entity's own place, which changes nothing and reports
        // nothing.
        EXPECT_EQ(f.inv.move_item(e, {c.kind, wand, c.index}), c.moved);
        InventoryLocation after = c.after;
        // The table cannot know wand ids, so the wand is filled in here: the target after a move,
        // the old one after a refusal. For the locked card dragged to the full inventory the
        // target wand is 0, yet the card must still be in w1.
        if (after.kind == 4) after.wand = c.moved ? wand : before.wand;
        EXPECT_EQ(f.inv.location_of(e), after);
        if (c.other) {
            // In a swap the occupant takes exactly the place the dragged entity left, including
            // its wand.
            EXPECT_EQ(f.inv.location_of(f.*c.other), before);
        }
        EXPECT_EQ(f.wand_changes, c.wand_changes);
    }
}

TEST(PlayerInventory, WandCardsByPositionWithoutTheAlwaysCastOnes) {
    InventoryFixture f;
    const int wand = f.spawn_at("wand", {1, 0, 0});
    // Two cards claim position 0, a third sits past the three positions of the deck, and the
    // permanent card claims position 1.
    const int a = f.spawn_at("card", {4, wand, 0});
    const int b = f.spawn_at("card", {4, wand, 0});
    const int far = f.spawn_at("card", {4, wand, 5});
    const int fixed = f.spawn_at("fixed_card", {4, wand, 1});

    // The list has one entry for each deck position, with 0 for an empty one. The first claimant
    // wins position 0. The permanent card appears only in its own list and does not take up
    // position 1.
    EXPECT_EQ(f.inv.wand_cards(wand), (std::vector<int>{a, 0, 0}));
    EXPECT_EQ(f.inv.permanent_cards(wand), (std::vector<int>{fixed}));
    // The cards left out of the list still report the position they claim, so a location from
    // location_of need not lead back to the same card through entity_at.
    EXPECT_EQ(f.inv.location_of(b), (InventoryLocation{4, wand, 0}));
    EXPECT_EQ(f.inv.location_of(far), (InventoryLocation{4, wand, 5}));
    EXPECT_EQ(f.inv.entity_at({4, wand, 0}), a);
    // An index below 0 or past the end of its container yields 0 instead of reading outside it.
    for (InventoryLocation out : {InventoryLocation{4, wand, 5}, InventoryLocation{4, wand, -1},
                                  InventoryLocation{3, 0, 16}, InventoryLocation{1, 0, -1}})
        EXPECT_EQ(f.inv.entity_at(out), 0);

    // A killed card leaves its position to the next claimant; a slot holding a
    // killed entity is tolerated.
    f.world.kill_entity(a);
    EXPECT_EQ(f.inv.wand_cards(wand), (std::vector<int>{b, 0, 0}));
    const int gone = f.spawn_at("rock", {2, 0, 0});
    f.world.kill_entity(gone);
    // The slot now holds an id with no entity behind it, so finding and moving it have to work
    // from the slot contents alone.
    f.world.entities.erase(gone);
    EXPECT_EQ(f.inv.location_of(gone), (InventoryLocation{2, 0, 0}));
    EXPECT_TRUE(f.inv.move_item(gone, {2, 0, 3}));
    EXPECT_EQ(f.inv.item_slots[3], gone);
}

TEST(PlayerInventory, QuickMovesBetweenAWandAndTheFullInventory) {
    Layout f;
    f.inv.can_edit_wands = true;
    // c1 and c4 hold positions 0 and 1, so the card takes 2, the first free one, and fills the
    // deck.
    ASSERT_TRUE(f.inv.quick_move_card(f.c3, f.w1));
    EXPECT_EQ(f.inv.location_of(f.c3), (InventoryLocation{4, f.w1, 2}));
    EXPECT_FALSE(f.inv.quick_move_card(f.spawn_at("card", {3, 0, 1}), f.w1));  // the deck is full
    // A wand of 0 means the move goes to the full inventory. Position 0 there is free because c3
    // has left it, while the card refused above still holds position 1.
    ASSERT_TRUE(f.inv.quick_move_card(f.c4, 0));
    EXPECT_EQ(f.inv.location_of(f.c4), (InventoryLocation{3, 0, 0}));
    EXPECT_EQ(f.world.find_entity(f.c4)->parent, f.player);
    // c4 has just freed a position in w1, so the refusal is due to the rock not being a card.
    EXPECT_FALSE(f.inv.quick_move_card(f.rock, f.w1));
}

TEST(PlayerInventory, TheEquippedWandFollowsItsCardsAndLeavesTheHand) {
    InventoryFixture f;
    ASSERT_TRUE(f.gun.ready()) << f.gun.error();
    // Has to be in place before the cards move, since the re-equip runs from the wand change
    // callback.
    install_reequip_on_wand_change(f.inv, f.gun);
    f.inv.can_edit_wands = true;
    const int held = f.spawn_at("wand", {1, 0, 0});
    const int other = f.spawn_at("wand", {1, 0, 1});
    ASSERT_TRUE(f.gun.equip(held));
    // Both cards start outside the wands, so entering one is the change that may trigger a
    // re-equip.
    const int into_held = f.spawn_at("card", {3, 0, 0});
    const int into_other = f.spawn_at("card", {3, 0, 1});
    ASSERT_TRUE(f.inv.quick_move_card(into_held, held));
    ASSERT_TRUE(f.inv.quick_move_card(into_other, other));
    // The stub script sets 7 uses on each card it is dealt, while the entity file starts at -1. A
    // 7 therefore proves the deck was dealt again with this card in it, and the -1 below that a
    // change to the other wand dealt nothing.
    EXPECT_EQ(f.slot_field(into_held, "uses_remaining"), "7");  // dealt by the re-equip
    EXPECT_EQ(f.slot_field(into_other, "uses_remaining"), "-1");

    // Removing a wand that is not equipped leaves the gun alone; removing the held one must also
    // clear it from the gun.
    f.inv.remove_item(other);
    EXPECT_EQ(f.gun.equipped_wand(), held);
    f.inv.remove_item(held);
    EXPECT_EQ(f.gun.equipped_wand(), 0);
    EXPECT_EQ(f.inv.location_of(held).kind, 0);
}

}  // namespace
}  // namespace kr
