/*
 * Runs the gun runtime against real Lua scripts and checks what it leaves behind: the action
 * table, the wand's fields, the Lua globals and the ShotResult. Most tests build a GunFixture over
 * a map of script texts, swap one script or one global such as `cast`, equip a wand and then fire
 * at a chosen frame. A script swap has to come before the fixture is built, a global swap after
 * it. The return value of `fire` tells whether a cast took place, while `r.error` tells whether
 * its script failed, so the two are checked separately. The DemoGame tests run the demo archive's
 * scripts instead of the small ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gun_test_support.h"

namespace kr::test {
namespace {

// Both paths serve as keys into the map from small_gun_files, so a test replaces, extends or
// erases a script through them before the fixture loads it.
constexpr const char* kGenerated = "data/scripts/gun/gunaction_generated.lua";
constexpr const char* kGun = "data/scripts/gun/gun.lua";

// Copies the ids out so that a list of pointers compares by value and in order. The pointers are
// dereferenced unchecked, so none may be null.
std::vector<std::string> ids_of(const std::vector<const ActionInfo*>& list) {
    std::vector<std::string> out;
    for (const ActionInfo* a : list) out.push_back(a->id);
    return out;
}

// The field names are the parameter names of ConfigGunActionInfo_ReadToLua, taken from the
// script's text and not from running it: each case's text sits inside a Lua comment and is still
// found.
TEST(GunRuntime, FieldListFromTheGeneratedScript) {
    struct Case {
        const char* name;
        std::optional<std::string> generated;  // none: the file is missing
        std::vector<std::string> fields;
    };
    // In the first case "a, b ,c,, d" splits at its commas into five pieces; the empty fourth is
    // dropped and the others lose their blanks, which leaves a, b, c and d. Blanks inside a name
    // go too, so "max uses" becomes "maxuses".
    const Case cases[] = {
        {"pieces trimmed, empty dropped",
         "function ConfigGunActionInfo_ReadToLua(a, b ,c,, d) end",
         {"a", "b", "c", "d"}},
        {"blank inside a name", "function ConfigGunActionInfo_ReadToLua(max uses) end", {"maxuses"}},
        {"over lines, first match",
         "-- list\nfunction ConfigGunActionInfo_ReadToLua(first,\n\tsecond)\nend\n"
         "function ConfigGunActionInfo_ReadToLua(other) end",
         {"first", "second"}},
        {"missing file", std::nullopt, {}},
        {"no such function", "function ConfigGunActionInfo_Init(s) end", {}},
        {"only blanks and commas", "function ConfigGunActionInfo_ReadToLua( , ,\n) end", {}},
    };
    // A case without text erases the script altogether. The others keep two working stub functions
    // behind the comment, so Lua still loads the script and only the field list can make the case
    // fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> files = small_gun_files();
        // In a comment, so that lists Lua would refuse still load.
        if (c.generated)
            files[kGenerated] =
                "--[[ " + *c.generated + " ]]\nfunction ConfigGunActionInfo_Init(s) end function ConfigGun_Init(g) end";
        else
            files.erase(kGenerated);
        GunFixture f(files);
        EXPECT_EQ(f.gun.field_names(), c.fields);
        // An empty list counts as a failure, whether the file is missing, the function is missing
        // or its parameters are all blank.
        EXPECT_EQ(f.gun.ready(), !c.fields.empty());
        // The gun functions are bound either way; gun.lua only runs with a field list.
        EXPECT_EQ(f.lua_text("type(BeginProjectile)"), "function");
        // `actions` is nil here because gun.lua, the script that fills it, did not run.
        if (c.fields.empty()) {
            EXPECT_EQ(f.gun.error(), "cannot read the RegisterGunAction field list");
            EXPECT_EQ(f.lua_text("type(actions)"), "nil");
        } else {
            EXPECT_EQ(f.gun.error(), "");
        }
    }
}

// A failure in gun.lua has to leave the runtime usable but inert: not ready, an error text to
// show, no actions, and `equip` and `fire` that refuse.
TEST(GunRuntime, FailedScriptsNeverLoadTheActionTable) {
    struct Case {
        const char* name;
        std::string gun_lua;
        std::string error_part;
    };
    // The first script fills `actions` before it raises, so a loader that read the table in spite
    // of the error would find BOLT. The errors are matched by a part only, since Lua puts its own
    // position text around them.
    const Case cases[] = {
        {"gun.lua raises", "actions = { { id = 'BOLT', mana = 1 } }\nerror('gun broke')", "gun broke"},
        {"gun.lua does not parse", "actions = = {}", "'='"},
        {"no actions for the wrapper", "deck = {}", "evaluated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> files = small_gun_files();
        files[kGun] = c.gun_lua;
        GunFixture f(files);
        EXPECT_FALSE(f.gun.ready());
        EXPECT_NE(f.gun.error().find(c.error_part), std::string::npos) << f.gun.error();
        EXPECT_EQ(f.gun.find_action("BOLT"), nullptr);
        EXPECT_TRUE(f.gun.action_list().empty());
        const int wand = f.make_wand({{"mana", "10"}});
        EXPECT_FALSE(f.gun.equip(wand));
        ShotResult r;
        EXPECT_FALSE(f.gun.fire(0, r));
    }
}

// A lower-case id reaches the upper-case row and gives the very same pointer, but not the other
// way round: "LOWER" does not find "lower".
TEST(GunRuntime, ActionTable) {
    GunFixture f;
    ASSERT_TRUE(f.gun.ready()) << f.gun.error();
    const ActionInfo* bolt = f.gun.find_action("bolt");
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(f.gun.find_action("BOLT"), bolt);
    EXPECT_EQ(bolt->id, "BOLT");
    EXPECT_EQ(bolt->name, "Bolt");
    EXPECT_EQ(bolt->description, "a bolt");
    EXPECT_EQ(bolt->sprite, "bolt.png");
    EXPECT_EQ(bolt->mana, 5);
    EXPECT_EQ(bolt->max_uses, 10);
    EXPECT_FALSE(bolt->never_unlimited);

    // Stored in lower case: found only by its exact id; fields that are not numbers read as their defaults.
    const ActionInfo* lower = f.gun.find_action("lower");
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->type, 2);
    EXPECT_EQ(lower->mana, 0);
    EXPECT_EQ(lower->max_uses, -1);
    EXPECT_EQ(f.gun.find_action("LOWER"), nullptr);
    EXPECT_EQ(f.gun.find_action("Lower"), nullptr);

    // Two rows with one id: the later one's values.
    const ActionInfo* never = f.gun.find_action("NEVER");
    ASSERT_NE(never, nullptr);
    EXPECT_EQ(never->max_uses, 3);
    EXPECT_TRUE(never->never_unlimited);

    // This is byte order, in which capitals come before small letters. NEVER is listed once
    // although the table has two rows for it.
    EXPECT_EQ(ids_of(f.gun.action_list()), (std::vector<std::string>{"BOLT", "NEVER", "lower"}));
    EXPECT_EQ(f.gun.find_action("MISSING"), nullptr);
}

// BOOM shows up in `evaluated_actions` although its function raises, which is only possible if the
// wrapper reports the id before it calls the action.
TEST(GunRuntime, WrappedActionsReportBeforeTheyRun) {
    std::map<std::string, std::string> files = small_gun_files();
    // The row goes to the end of the table, so `actions[#actions]` in the cast below reaches it
    // while `actions[1]` stays BOLT.
    files[kGun] += "actions[#actions + 1] = { id = 'BOOM', action = function() error('boom') end }\n";
    GunFixture f(files);
    ASSERT_TRUE(f.gun.ready()) << f.gun.error();
    const int wand = f.make_wand({{"mana", "10"}});
    ASSERT_TRUE(f.gun.equip(wand));
    f.lua("function cast() actions[1].action() actions[#actions].action() end");
    ShotResult r;
    ASSERT_TRUE(f.gun.fire(0, r));
    EXPECT_NE(r.error.find("boom"), std::string::npos) << r.error;
    EXPECT_EQ(r.evaluated_actions, (std::vector<std::string>{"BOLT", "BOOM"}));
    // The projectile that BOLT added before the error stays in the shot; a script error does not
    // empty the result.
    EXPECT_EQ(count_shot_projectiles(r.shot), 1);
}

// Follows a wand's text fields into the Lua globals `gun` and `state_from_game`, including the
// defaults that stand in for missing, empty or non-finite values.
TEST(GunRuntime, EquipWritesTheWandsConfiguration) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> fields;
        double per_round;
        const char* shuffle;
        double reload, capacity, wait, spread, speed;
    };
    // A field that is present but empty must read the same as one that is absent, hence the equal
    // expectations of the first two cases.
    const std::map<std::string, std::string> all_empty = {
        {"gun_config.actions_per_round", ""},
        {"gun_config.shuffle_deck_when_empty", ""},
        {"gun_config.reload_time", ""},
        {"gun_config.deck_capacity", ""},
        {"gunaction_config.fire_rate_wait", ""},
        {"gunaction_config.spread_degrees", ""},
        {"gunaction_config.speed_multiplier", ""},
    };
    // Whole-number fields are cut towards zero: 12.9 gives 12 and -3.7 gives -3, not -4.
    // Fractional fields keep six significant digits, so 0.1234567 arrives as 0.123457 and 1234567
    // as 1234570. A spread or speed that is nan or infinite falls back to its default, but a nan
    // shuffle flag counts as true.
    const Case cases[] = {
        {"no fields", {}, 1, "false", 40, 2, 0, 0, 1},
        {"empty fields", all_empty, 1, "false", 40, 2, 0, 0, 1},
        {"given",
         {{"gun_config.actions_per_round", "3"},
          {"gun_config.shuffle_deck_when_empty", "1"},
          {"gun_config.reload_time", "12.9"},
          {"gun_config.deck_capacity", "26"},
          {"gunaction_config.fire_rate_wait", "-3.7"},
          {"gunaction_config.spread_degrees", "2.5"},
          {"gunaction_config.speed_multiplier", "1"}},
         3,
         "true",
         12,
         26,
         -3,
         2.5,
         1},
        {"six significant digits",
         {{"gunaction_config.spread_degrees", "0.1234567"}, {"gunaction_config.speed_multiplier", "1234567"}},
         1,
         "false",
         40,
         2,
         0,
         0.123457,
         1234570},
        {"not finite",
         {{"gun_config.shuffle_deck_when_empty", "nan"},
          {"gunaction_config.spread_degrees", "nan"},
          {"gunaction_config.speed_multiplier", "-inf"}},
         1,
         "true",
         40,
         2,
         0,
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GunFixture f;
        const int wand = f.make_wand(c.fields);
        ASSERT_TRUE(f.gun.equip(wand));
        EXPECT_EQ(f.gun.equipped_wand(), wand);
        EXPECT_EQ(f.lua_number("gun.actions_per_round"), c.per_round);
        EXPECT_EQ(f.lua_text("gun.shuffle_deck_when_empty"), c.shuffle);
        EXPECT_EQ(f.lua_number("gun.reload_time"), c.reload);
        EXPECT_EQ(f.lua_number("gun.deck_capacity"), c.capacity);
        EXPECT_EQ(f.lua_number("state_from_game.fire_rate_wait"), c.wait);
        EXPECT_EQ(f.lua_number("state_from_game.spread_degrees"), c.spread);
        EXPECT_EQ(f.lua_number("state_from_game.speed_multiplier"), c.speed);
    }
}

TEST(GunRuntime, EquipHandsTheDeckToTheCaster) {
    GunFixture f;
    const int wand = f.make_wand({});
    // Quote, backslash and newline would each break a quoted Lua string if they were copied as
    // they are. The digit after the newline guards against a short decimal escape: \10 followed by
    // 1 would be read as \101, the letter e.
    const std::string odd_id = "we\"ird\\id\n1";
    const int bolt = f.add_card(wand, "BOLT", {{"inventory_slot.x", "1"}, {"uses_remaining", "7"}});
    const int odd = f.add_card(wand, odd_id, {{"inventory_slot.x", "0"}});
    // The permanent flag is in the last map here, while the slot order test puts it beside the
    // slot; either place makes the card permanent. It is the one card of the four that stays out
    // of `deck`, which therefore has three entries, from slots 0, 1 and 3.
    f.add_card(wand, "BOLT", {{"inventory_slot.x", "2"}}, {{"permanently_attached", "1"}});
    const int lower_case = f.add_card(wand, "bolt", {{"inventory_slot.x", "3"}});
    ASSERT_TRUE(f.gun.equip(wand));
    ASSERT_EQ(f.lua_number("#deck"), 3);
    EXPECT_EQ(f.lua_text("deck[1].id"), odd_id);
    EXPECT_EQ(f.lua_number("deck[1].entity"), odd);
    // An id the table does not know, on a card without uses of its own, gives -1. The third entry
    // below gets 10 instead, the max uses of BOLT, because "bolt" resolves to that row.
    EXPECT_EQ(f.lua_number("deck[1].uses"), -1);
    EXPECT_EQ(f.lua_text("deck[2].id"), "BOLT");
    EXPECT_EQ(f.lua_number("deck[2].entity"), bolt);
    EXPECT_EQ(f.lua_number("deck[2].uses"), 7);
    EXPECT_EQ(f.lua_text("deck[3].id"), "BOLT");
    EXPECT_EQ(f.lua_number("deck[3].entity"), lower_case);
    EXPECT_EQ(f.lua_number("deck[3].uses"), 10);
    EXPECT_EQ(f.lua_text("deck[3].identified"), "nil");
}

TEST(GunRuntime, EquipRefusalsFailuresAndUnequip) {
    GunFixture f;
    const int wand = f.make_wand({{"mana", "10"}});
    const int other = f.make_wand({{"mana", "10"}});
    EXPECT_FALSE(f.gun.equip(f.world.create_entity("no ability")));
    EXPECT_FALSE(f.gun.equip(424242));
    EXPECT_EQ(f.gun.equipped_wand(), 0);

    ASSERT_TRUE(f.gun.equip(wand));
    // The wait of 10 and the reload of 20 run side by side and the longer one decides, so a shot
    // at frame 100 allows the next at 120.
    f.lua("function cast() RegisterGunAction(10) StartReload(20) end");
    ShotResult r;
    ASSERT_TRUE(f.gun.fire(100, r));
    ASSERT_EQ(f.gun.next_fire_frame(), 120);

    // A failing equip text keeps the previous wand and its frames.
    f.lua("saved_clear = _clear_deck function _clear_deck() error('deck jammed') end");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(f.gun.equip(other));
    const std::string err = testing::internal::GetCapturedStderr();
    // With a start position of 0, `rfind` can only match at the very beginning, so this checks the
    // prefix.
    EXPECT_EQ(err.rfind("gun equip: ", 0), 0u) << err;
    EXPECT_NE(err.find("deck jammed"), std::string::npos);
    EXPECT_EQ(f.gun.equipped_wand(), wand);
    EXPECT_EQ(f.gun.next_fire_frame(), 120);
    EXPECT_EQ(f.gun.reload_end_frame(), 120);

    // Re-equipping the same wand clears its cooldown and reload.
    f.lua("_clear_deck = saved_clear");
    ASSERT_TRUE(f.gun.equip(wand));
    EXPECT_EQ(f.gun.next_fire_frame(), 0);
    EXPECT_EQ(f.gun.reload_end_frame(), 0);

    ASSERT_TRUE(f.gun.fire(100, r));
    // Wand 0 means unequip, and it succeeds. The frames of the last shot stay as they were, unlike
    // when a wand is equipped.
    EXPECT_TRUE(f.gun.equip(0));
    EXPECT_EQ(f.gun.equipped_wand(), 0);
    EXPECT_EQ(f.gun.next_fire_frame(), 120);
    EXPECT_EQ(f.gun.mana(), 0);
    // 77 is a marker: a refused `fire` must leave the caller's result untouched. Frame 500 lies
    // well past 120, so the cooldown cannot be the reason for the refusal.
    r.card_count = 77;
    EXPECT_FALSE(f.gun.fire(500, r));
    EXPECT_EQ(r.card_count, 77);
}

// Six children go in and four cards come out. The permanent card leads despite its slot 3, and the
// two in slot 0 keep the order in which they were added. The card with an empty action id and the
// child that has no action component are left out.
TEST(GunRuntime, WandCardsInSlotOrderPermanentFirst) {
    GunFixture f;
    const int wand = f.make_wand({});
    const int first = f.add_card(wand, "BOLT", {{"inventory_slot.x", "0"}});
    const int second = f.add_card(wand, "NEVER", {{"inventory_slot.x", "0"}});
    const int fixed = f.add_card(wand, "lower", {{"inventory_slot.x", "3"}, {"permanently_attached", "1"}});
    const int lower_case = f.add_card(wand, "bolt", {{"inventory_slot.x", "2"}});
    f.add_card(wand, "", {{"inventory_slot.x", "1"}});
    const int not_a_card = f.world.create_entity("charm");
    f.world.find_entity(not_a_card)->parent = wand;

    const std::vector<WandCard> cards = f.gun.wand_cards(wand);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0].entity, fixed);
    EXPECT_TRUE(cards[0].permanently_attached);
    EXPECT_EQ(cards[1].entity, first);
    EXPECT_EQ(cards[2].entity, second);
    EXPECT_EQ(cards[3].entity, lower_case);
    EXPECT_EQ(cards[3].action_id, "BOLT");
    EXPECT_FALSE(cards[3].permanently_attached);
    EXPECT_EQ(f.gun.card_slot_x(lower_case), 2);
    EXPECT_EQ(f.gun.card_slot_x(not_a_card), 0);
}

// Each case gives the expected uses twice, without and with the infinite spells perk. The perk
// turns a known action's uses into -1, unless the action is never unlimited; an unknown action
// keeps the uses it has.
TEST(GunRuntime, CardUsesRemaining) {
    struct Case {
        const char* name;
        std::string action;  // empty: not a card
        std::vector<std::map<std::string, std::string>> items;
        int32_t uses, uses_infinite;
    };
    const Case cases[] = {
        {"not a card", "", {{{"uses_remaining", "4"}}}, -1, -1},
        {"own uses", "BOLT", {{{"uses_remaining", "4"}}}, 4, -1},
        {"the table's max uses", "BOLT", {{}}, 10, -1},
        {"never unlimited", "never", {{{"uses_remaining", "2"}}}, 2, 2},
        {"unknown action with uses", "MYSTERY", {{{"uses_remaining", "5"}}}, 5, 5},
        {"unknown action", "MYSTERY", {{}}, -1, -1},
        {"first item with a text", "NEVER", {{{"uses_remaining", ""}}, {{"uses_remaining", "6"}}}, 6, 6},
    };
    for (bool infinite : {false, true}) {
        // One fixture serves all cases of a pass, as each case creates a card entity of its own
        // and the perk is set once before them.
        GunFixture f;
        const int world_state = f.world.world_state_entity();
        const int state = f.world.get_components(world_state, "WorldStateComponent", "", true).front();
        f.world.find_component(state)->fields["perk_infinite_spells"] = infinite ? "1" : "0";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (infinite ? ", infinite spells" : ""));
            const int card = f.world.create_entity("card");
            if (!c.action.empty()) f.world.add_component(card, "ItemActionComponent", {{"action_id", c.action}});
            for (const auto& item : c.items) f.world.add_component(card, "ItemComponent", item);
            EXPECT_EQ(f.gun.card_uses_remaining(card), infinite ? c.uses_infinite : c.uses);
        }
    }
}

TEST(GunRuntime, FireTiming) {
    struct Case {
        const char* cast;
        int32_t wait, reload;  // frames after the fire frame; reload 0: none started
    };
    // Both spans are cut to whole frames but last at least one: 12.9 gives 12, while 0, -3 and a
    // reload of 0.5 give 1. With both set, the longer one decides the next shot, so 10 with 30
    // waits 30 and 50 with 30 waits 50.
    const Case cases[] = {
        {"RegisterGunAction(0)", 1, 0},
        {"RegisterGunAction(-3)", 1, 0},
        {"", 1, 0},
        {"RegisterGunAction(12.9)", 12, 0},
        {"RegisterGunAction(10) StartReload(30)", 30, 30},
        {"RegisterGunAction(50) StartReload(30)", 50, 30},
        {"StartReload(0.5)", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cast);
        GunFixture f;
        ASSERT_TRUE(f.gun.equip(f.make_wand({{"mana", "10"}})));
        f.lua(std::string("function cast() ") + c.cast + " end");
        ShotResult r;
        ASSERT_TRUE(f.gun.fire(100, r));
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(f.gun.next_fire_frame(), 100 + c.wait);
        // Without a reload the end frame stays 0 and does not become the fire frame.
        EXPECT_EQ(f.gun.reload_end_frame(), c.reload ? 100 + c.reload : 0);
        EXPECT_EQ(f.gun.frames_until_next_fire(100), c.wait);
        EXPECT_EQ(f.gun.frames_until_reloaded(100), c.reload);
        EXPECT_EQ(f.gun.frames_until_next_fire(100 + c.wait + 5), 0);
        r.card_count = 77;
        // Checks both sides of the limit: the frame before the cooldown ends refuses, and the end
        // frame itself fires.
        EXPECT_FALSE(f.gun.fire(100 + c.wait - 1, r));
        EXPECT_EQ(r.card_count, 77);
        EXPECT_TRUE(f.gun.fire(100 + c.wait, r));
    }
}

// A generator that was never seeded draws 1.0, which made Random(1, n) give
// n + 1 in every cast of a fresh runtime, whatever its world seed.
TEST(GunRuntime, RandomStaysInItsBoundsFromTheFirstCast) {
    for (const int32_t world_seed : {0, 1, 42, -7, 123456789}) {
        SCOPED_TRACE(world_seed);
        GunFixture f;
        f.gun.set_world_seed(world_seed);
        ASSERT_TRUE(f.gun.equip(f.make_wand({{"mana", "10"}})));
        // The draws go into a global so that they can be read after the cast is over.
        f.lua("function cast() draws = { Random(1, 1), Random(1, 2), Random(1, 6), Random(1, 1000), Random() } end");
        // A cast that registers no wait blocks only its own frame, so shots at 0, 1 and 2 are all
        // allowed.
        for (const int32_t frame : {0, 1, 2, 500}) {
            ShotResult r;
            ASSERT_TRUE(f.gun.fire(frame, r));
            ASSERT_EQ(r.error, "");
            EXPECT_EQ(f.lua_number("draws[1]"), 1);
            // Upper bounds of `draws[2]` to `draws[4]`, hence the `i + 2` in the index.
            const int bounds[] = {2, 6, 1000};
            for (int i = 0; i < 3; ++i) {
                const double v = f.lua_number("draws[" + std::to_string(i + 2) + "]");
                EXPECT_GE(v, 1) << bounds[i];
                EXPECT_LE(v, bounds[i]) << bounds[i];
            }
            EXPECT_LT(f.lua_number("draws[5]"), 1.0);
        }
    }
}

// The shot at 100 sets the next shot to 110 and the reload end to 105. The first call moves both
// one frame earlier; the second moves only the shot, to 108, because the reload already ends at
// the frame passed in and must not drop below it.
TEST(GunRuntime, HastenOneFrame) {
    GunFixture f;
    ASSERT_TRUE(f.gun.equip(f.make_wand({})));
    f.lua("function cast() RegisterGunAction(10) StartReload(5) end");
    ShotResult r;
    ASSERT_TRUE(f.gun.fire(100, r));
    f.gun.hasten_one_frame(104);
    EXPECT_EQ(f.gun.next_fire_frame(), 109);
    EXPECT_EQ(f.gun.reload_end_frame(), 104);
    f.gun.hasten_one_frame(104);
    EXPECT_EQ(f.gun.next_fire_frame(), 108);
    EXPECT_EQ(f.gun.reload_end_frame(), 104);
}

// The small caster takes 1 mana per shot, so 10 becomes 9 in the result, in the wand's component
// and in `mana()`. The card count of 2 includes the permanent card.
TEST(GunRuntime, FireWritesTheManaLeft) {
    GunFixture f;
    const int wand = f.make_wand({{"mana", "10"}, {"mana_max", "40"}});
    const int ability = f.gun.ability_component(wand);
    f.add_card(wand, "BOLT");
    f.add_card(wand, "lower", {}, {{"permanently_attached", "1"}});
    ASSERT_TRUE(f.gun.equip(wand));
    EXPECT_EQ(f.gun.mana_max(), 40);
    ShotResult r;
    ASSERT_TRUE(f.gun.fire(0, r));
    EXPECT_EQ(r.mana, 9);
    EXPECT_EQ(r.card_count, 2);
    EXPECT_EQ(f.own_field(ability, "mana"), "9");
    EXPECT_EQ(f.gun.mana(), 9);
    EXPECT_EQ(f.lua_text("permanent"), "lower;");

    // A caster that leaves no number in `mana` keeps the mana the wand had;
    // a failing permanent card does not stop the cast.
    f.lua("function _start_shot(m) mana = 'spent' end function _play_permanent_card() error('stuck') end");
    ASSERT_TRUE(f.gun.fire(10, r));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.mana, 9);
    EXPECT_EQ(f.own_field(ability, "mana"), "9");
}

TEST(GunRuntime, FailedCastChangesNothingOfTheWand) {
    GunFixture f;
    const int wand = f.make_wand({{"mana", "10"}});
    f.add_card(wand, "BOLT");
    ASSERT_TRUE(f.gun.equip(wand));
    // Removing `_handle_reload` makes the cast fail after `cast` has already added a projectile
    // and registered its wait and reload. It shows that these take effect on the wand only when
    // the whole cast succeeds.
    f.lua("_handle_reload = nil function cast() actions[1].action() RegisterGunAction(30) StartReload(5) end");
    ShotResult r;
    ASSERT_TRUE(f.gun.fire(10, r));
    EXPECT_EQ(r.error, "global function not defined: _handle_reload");
    EXPECT_EQ(count_shot_projectiles(r.shot), 1);
    // The result's mana is not filled in by a failed cast, so it reads 0 while the wand still
    // holds its 10.
    EXPECT_EQ(r.mana, 0);
    EXPECT_EQ(f.own_field(f.gun.ability_component(wand), "mana"), "10");
    EXPECT_EQ(f.gun.next_fire_frame(), 0);
    EXPECT_EQ(f.gun.reload_end_frame(), 0);
    // Nothing moved, so the next tick may fire again.
    EXPECT_TRUE(f.gun.fire(11, r));
}

// Covers the two cases of nothing equipped and an equipped wand that was killed. The dead wand's
// id stays equipped; only firing is refused.
TEST(GunRuntime, FireRefusesWithoutALiveWand) {
    GunFixture f;
    ShotResult r;
    r.card_count = 77;
    EXPECT_FALSE(f.gun.fire(0, r));
    const int wand = f.make_wand({});
    ASSERT_TRUE(f.gun.equip(wand));
    f.world.kill_entity(wand);
    EXPECT_FALSE(f.gun.fire(0, r));
    EXPECT_EQ(f.gun.equipped_wand(), wand);
    EXPECT_EQ(r.card_count, 77);
}

TEST(GunRuntime, CastReports) {
    GunFixture f;
    const int wand = f.make_wand({});
    const int card = f.add_card(wand, "BOLT", {{"uses_remaining", "5"}});
    // This second item component is disabled, yet a change of uses has to reach both, as the loop
    // over `items` checks.
    f.world.add_component(card, "ItemComponent", {{"_enabled", "0"}, {"uses_remaining", "5"}});
    const std::vector<int> items = f.world.get_components(card, "ItemComponent", "", true);
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(f.gun.equip(wand));

    // Outside a fire only the card's uses change.
    EXPECT_EQ(f.lua_text("ActionUsesRemainingChanged(" + std::to_string(card) + ", 3.9)"), "true");
    // None of these calls may leak into a later cast: "X" is absent from the played actions below,
    // and the reload of 3 does not show in `reload_frames`.
    f.lua("OnActionPlayed('X') StartReload(3) BeginProjectile('x.xml') BeginTriggerDeath() EndTrigger()");
    for (int item : items) EXPECT_EQ(f.own_field(item, "uses_remaining"), "3");

    struct Case {
        std::string uses_argument;
        bool used_up;
    };
    // The card is used up when the whole number of uses is 0: 0.5 is cut to 0, and a missing
    // argument counts the same, while 2 leaves uses over.
    for (const Case& c : {Case{", 2", false}, Case{", 0.5", true}, Case{"", true}}) {
        SCOPED_TRACE(c.uses_argument);
        f.lua(
            "function cast() RegisterGunShotEffects('2.5') OnActionPlayed('A') OnActionPlayed(7)"
            " OnNotEnoughManaForAction() RegisterGun({}) ActionUsed() LogAction('x') SetProjectileConfigs()"
            " Reflection_RegisterProjectile('p') RegisterProjectile('p') BaabInstruction()"
            " ActionUsesRemainingChanged(" +
            std::to_string(card) + c.uses_argument + ") end");
        ShotResult r;
        ASSERT_TRUE(f.gun.fire(1000, r));
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.recoil, 2.5);
        EXPECT_EQ(r.played_actions, (std::vector<std::string>{"A", "7"}));
        EXPECT_TRUE(r.not_enough_mana);
        EXPECT_EQ(r.card_used_up, c.used_up);
        EXPECT_EQ(r.reload_frames, 0);
        // Equipping again clears the cooldown, which lets each pass fire at the same frame 1000.
        ASSERT_TRUE(f.gun.equip(wand));
    }
}

// The demo game's own caster over its packed archive.
struct DemoGame {
    DemoGame() : game(demo_archive()), world(&game, nullptr), gun(game, world) {}
    static std::string demo_archive() {
        // Runs while the argument for `game` is being built, so before `world` and `gun` exist and
        // can load a script.
        mark_scripts_changed();  // scripts of the same paths from earlier tests
        return std::string(KR_TEST_GAME_DIR) + "/data/data.wak";
    }
    // Members are built in the order they are declared and destroyed in reverse. `world` takes the
    // address of `game`, and `gun` takes both, so this order has to stay.
    Wak game;
    EntityRuntime world;
    GunRuntime gun;
};

TEST(GunRuntime, DemoGameStarterWandFirstCast) {
    DemoGame d;
    ASSERT_TRUE(d.gun.ready()) << d.gun.error();
    const int wand = d.world.spawn_from_xml("data/entities/items/starter_wand.xml", 0, 0, 0, false, nullptr);
    ASSERT_NE(wand, 0);
    ASSERT_TRUE(d.gun.equip(wand));
    EXPECT_EQ(d.gun.mana(), 120);
    ShotResult r;
    ASSERT_TRUE(d.gun.fire(1, r));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.mana, 115);
    EXPECT_EQ(r.played_actions, (std::vector<std::string>{"KR_SPARK"}));
    EXPECT_EQ(count_shot_projectiles(r.shot), 1);
}

// Plays a deck of four cards through one full round and into the next. The mana goes 40, 30, 7, 2
// and then stays at 2, and each shot is fired at the exact frame the one before it allows: 0, 8,
// 22, 52.
TEST(GunRuntime, DemoGameCaster) {
    DemoGame d;
    ASSERT_TRUE(d.gun.ready()) << d.gun.error();
    const int wand = d.world.create_entity("wand");
    d.world.add_component(wand, "AbilityComponent",
                          {{"mana", "40"}, {"gun_config.reload_time", "30"}, {"gunaction_config.fire_rate_wait", "8"}});
    for (const char* id : {"KR_SPARK_TIMER", "KR_HASTE", "KR_EMBER", "KR_SPARK"})
        d.world.add_gun_action(wand, id, false);
    ASSERT_TRUE(d.gun.equip(wand));

    // A spark whose timer releases a spark of its own.
    ShotResult r;
    ASSERT_TRUE(d.gun.fire(0, r));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.mana, 30);
    EXPECT_EQ(r.played_actions, (std::vector<std::string>{"KR_SPARK_TIMER"}));
    EXPECT_EQ(r.evaluated_actions, (std::vector<std::string>{"KR_SPARK_TIMER"}));
    ASSERT_EQ(r.shot.projectiles.size(), 1u);
    EXPECT_EQ(r.shot.projectiles[0].file, "data/entities/projectiles/kr_spark.xml");
    ASSERT_EQ(r.shot.projectiles[0].triggers.size(), 1u);
    const ShotTrigger& timer = r.shot.projectiles[0].triggers[0];
    EXPECT_EQ(timer.kind, 1);
    EXPECT_EQ(timer.frames, 20);
    ASSERT_EQ(timer.payload->projectiles.size(), 1u);
    EXPECT_EQ(timer.payload->number("speed_multiplier", 0), 1);
    // The count includes the payload: one projectile in the shot plus the one its timer releases,
    // although `projectiles` itself holds one.
    EXPECT_EQ(count_shot_projectiles(r.shot), 2);
    EXPECT_EQ(r.shot.number("fire_rate_wait", 0), 8);
    // The fallback of -1 tells a field that is missing from one that is stored as 0.
    EXPECT_EQ(r.shot.number("friendly_fire", -1), 0);
    EXPECT_EQ(r.shot.texts.count("material"), 1u);
    EXPECT_EQ(d.gun.next_fire_frame(), 8);

    // A modifier that draws the next card into the same shot.
    ASSERT_TRUE(d.gun.fire(8, r));
    EXPECT_EQ(r.played_actions, (std::vector<std::string>{"KR_HASTE", "KR_EMBER"}));
    EXPECT_EQ(r.mana, 7);
    EXPECT_EQ(r.shot.number("speed_multiplier", 0), 1.5);
    EXPECT_EQ(r.shot.number("fire_rate_wait", 0), 14);
    EXPECT_EQ(r.recoil, 15);
    EXPECT_EQ(r.reload_frames, 0);
    // The shot's own wait of 14 is added to the fire frame 8.
    EXPECT_EQ(d.gun.next_fire_frame(), 22);

    // The last card spends the deck: the wand reloads.
    ASSERT_TRUE(d.gun.fire(22, r));
    EXPECT_EQ(r.played_actions, (std::vector<std::string>{"KR_SPARK"}));
    EXPECT_EQ(r.mana, 2);
    EXPECT_EQ(r.reload_frames, 30);
    // The reload of 30 outlasts the shot's wait, so the next shot comes at 22 + 30.
    EXPECT_EQ(d.gun.next_fire_frame(), 52);

    // Back at the first card, which costs more than is left.
    ASSERT_TRUE(d.gun.fire(52, r));
    // A cast that cannot pay for its card still counts as a cast: `fire` returns true without an
    // error, and the 2 mana left are not touched.
    EXPECT_TRUE(r.not_enough_mana);
    EXPECT_TRUE(r.played_actions.empty());
    EXPECT_EQ(count_shot_projectiles(r.shot), 0);
    EXPECT_EQ(r.mana, 2);
    EXPECT_EQ(d.gun.mana(), 2);
}

// The gun's scripts run a mod's text once a mod appended a file to them: the
// mod's endless caster costs the cast its line, naming the mod, and the gun
// casts again once the caster returns.
TEST(ModBudget, GunScriptsThatRunModTextAreBudgeted) {
    std::map<std::string, std::string> files = small_gun_files();
    files["mods/kr_loop/files/gun_loop.lua"] = "function _draw_actions_for_shot() while true do end end";
    // The append has to be registered before the fixture loads gun.lua. The mod's text then runs
    // after the gun's own, so its `_draw_actions_for_shot` replaces the original.
    append_mod_lua_file(kGun, "mods/kr_loop/files/gun_loop.lua");
    // The list of appends is global and outlives the fixture. A destructor clears it even when an
    // ASSERT leaves the test early, so that later tests load a plain gun.lua.
    struct DropAppends {
        ~DropAppends() { set_mod_lua_file_appends(kGun, {}); }
    } drop;
    GunFixture f(files);
    ASSERT_TRUE(f.gun.ready()) << f.gun.error();
    ASSERT_TRUE(f.gun.equip(f.make_wand({{"mana", "10"}})));
    ShotResult r;
    ASSERT_TRUE(f.gun.fire(0, r));
    EXPECT_EQ(r.error, "mod kr_loop: callback _draw_actions_for_shot ran too long");

    f.lua("function _draw_actions_for_shot() end");
    ShotResult again;
    // Frame 0 works a second time because the failed cast set no cooldown. The 9 below shows that
    // it took no mana either: only this shot's 1 is gone from the 10.
    ASSERT_TRUE(f.gun.fire(0, again));
    EXPECT_EQ(again.error, "");
    EXPECT_EQ(again.mana, 9);
}

// A wand that shuffles its deck at every reload plays each of its cards once
// per round, round after round.
TEST(GunRuntime, DemoGameShuffledDeckKeepsEveryCard) {
    DemoGame d;
    ASSERT_TRUE(d.gun.ready()) << d.gun.error();
    d.gun.set_world_seed(20260);
    const int wand = d.world.create_entity("wand");
    // The mana is far more than sixteen shots need, so no card is skipped for its cost.
    d.world.add_component(wand, "AbilityComponent",
                          {{"mana", "100000"},
                           {"gun_config.reload_time", "1"},
                           {"gun_config.shuffle_deck_when_empty", "1"}});
    // Kept in sorted order, because each round's played ids are sorted and then compared with this
    // list.
    const std::vector<std::string> cards = {"KR_EMBER", "KR_SPARK", "KR_SPARK_TIMER", "KR_STONE_WALL"};
    for (const std::string& id : cards) d.world.add_gun_action(wand, id, false);
    ASSERT_TRUE(d.gun.equip(wand));
    for (int round = 0; round < 4; ++round) {
        std::vector<std::string> played;
        // One card is played per shot, so four shots empty the deck and the reload after the last
        // one starts a newly shuffled round. A card that was lost or played twice would change the
        // sorted list.
        for (size_t i = 0; i < cards.size(); ++i) {
            ShotResult r;
            ASSERT_TRUE(d.gun.fire(d.gun.next_fire_frame(), r));
            ASSERT_EQ(r.error, "");
            played.insert(played.end(), r.played_actions.begin(), r.played_actions.end());
        }
        std::sort(played.begin(), played.end());
        EXPECT_EQ(played, cards) << "round " << round;
    }
}

}  // namespace
}  // namespace kr::test
