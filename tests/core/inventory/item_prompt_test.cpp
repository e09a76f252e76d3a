// The pick-up prompt and the nearby item's panel, and the NEW WAND dialog:
// the slide, the choice by E, click, Esc and KR_POPPICK, the released old
// wand, the pay hook, and the clock that stands still while it is up.
#include "core/hud/item_prompt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "behaviours/pick_up_state.h"
#include "core/loop/frame_clock.h"
#include "core/loop/view_state.h"
#include "entities/entity_runtime.h"
#include "item_fixture.h"

namespace kr::test {
namespace {

// The release hook's velocity is left out, so these tests check which item goes and from where,
// not how fast.
struct Released {
    int item;
    double x, y;
};

// A 1280 x 720 window (s = 2), the player at (100, 50) with an item at (110, 50) in reach.
struct Prompt : ItemFixture {
    // Kept across calls: the last panel place, the dialog's slide and hover, and the scripted
    // choice all carry over from one call to the next.
    ItemPromptState state;
    PickUpState pick_up;
    ViewState view;
    HudFrame hud;
    std::map<int, int> reserved;
    int player = 0;
    int32_t mouse_x = 0, mouse_y = 0;
    bool escape = false, interact = false;
    int clicks = 0, frame = 0;
    std::vector<Released> released;
    std::vector<int> picked;
    bool pay = true;
    // Test time, moved by hand; the slide reads it through state.clock, so its progress does not
    // depend on how fast the test runs.
    SteadyClock::time_point now{};

    Prompt() {
        view.out_w = 1280;
        view.out_h = 720;
        player = world.create_entity("player");
        world.set_player(player);
        // The lambda holds this fixture's address, so a copied or moved Prompt would still read
        // the clock of the first one.
        state.clock = [this] { return now; };
    }
    int lying(int entity, double x, double y) {
        world.set_transform(entity, x, y, 0, 1, 1);
        world.add_component(entity, "ItemComponent", {{"item_name", "thing"}});
        return entity;
    }
    PromptFrame frame_of() {
        PromptFrame f{.view = view};
        f.width = view.out_w;
        f.height = view.out_h;
        f.mouse_x = mouse_x;
        f.mouse_y = mouse_y;
        f.player_x = 100;
        f.player_y = 50;
        f.player = player;
        return f;
    }
    // One frame of the prompt. The HUD starts empty so that nothing from the previous call can
    // satisfy a check, while state and pick_up live on.
    void prompt() {
        hud = HudFrame{};
        ItemImages i = items();
        run_item_prompt(state, pick_up, i, frame_of(), hud);
    }
    // One frame of the dialog, true while it stays up. The hooks just record, so a picked wand
    // never reaches its slot here; frame and clicks change only when a test sets them.
    bool dialog() {
        hud = HudFrame{};
        ItemImages i = items();
        DialogServices s;
        s.pay_for_item = [this](int) { return pay; };
        s.release_item = [this](int item, double x, double y, double, double) { released.push_back({item, x, y}); };
        s.pick_up_item = [this](int item, int) { picked.push_back(item); };
        // A fixed 6 px per letter and scale step keeps the layout independent of a font: "Cancel"
        // at scale 2 is 72 px wide.
        const TextWidth width = [](const std::string& t, int32_t scale) { return int32_t(t.size()) * 6 * scale; };
        return run_new_wand_dialog(state, pick_up, i, inventory, reserved, frame_of(),
                                   {frame, clicks, escape, interact, false}, s, width, hud);
    }
    // Fills all the slots, so a test that wants a free one clears it afterwards. The returned wand
    // is the one in slot 2.
    int full_wand_slots() {
        for (int& w : inventory.wand_slots) w = make_wand({{"gun_config.deck_capacity", "2"}});
        return inventory.wand_slots[2];
    }
};

TEST(PickUpPrompt, TheLineItShows) {
    Prompt p;
    const int item = p.lying(p.world.create_entity("rock"), 110, 50);
    p.prompt();
    EXPECT_EQ(p.hud.prompt, p.world.pick_up_prompt_text(100, 50));  // no name hook: the default line
    EXPECT_FALSE(p.hud.prompt.empty());
    EXPECT_EQ(p.hud.prompt_x, 640);
    EXPECT_EQ(p.hud.prompt_y, 720 - 68);
    p.world.callbacks.item_display_name = [](int) { return std::string(); };
    p.prompt();
    EXPECT_EQ(p.hud.prompt, p.world.pick_up_prompt_text(100, 50));  // an empty name: the default line
    p.world.callbacks.item_display_name = [](int) { return std::string("Gem"); };
    p.prompt();
    EXPECT_EQ(p.hud.prompt, "Press [E] to pick 'Gem'");
    // A cost component on the item is enough to turn "pick" into "purchase".
    p.world.add_component(item, "ItemCostComponent", {{"cost", "10"}});
    p.prompt();
    EXPECT_EQ(p.hud.prompt, "Press [E] to purchase 'Gem'");
    EXPECT_EQ(p.hud.prompt_colour, 0xffffffffu);

    // A message hides the prompt in red for its whole time.
    p.pick_up.message = "Too poor";
    // The timer counts calls of prompt(): 2 covers the next two, and the third shows the item's
    // line again.
    p.pick_up.message_timer = 2;
    p.prompt();
    p.prompt();
    EXPECT_EQ(p.hud.prompt, "Too poor");
    EXPECT_EQ(p.hud.prompt_colour, 0xffe03c3cu);
    p.prompt();
    EXPECT_EQ(p.hud.prompt, "Press [E] to purchase 'Gem'");
    EXPECT_EQ(p.pick_up.message_timer, 0);
}

TEST(PickUpPrompt, PanelsStayFourPixelsInside) {
    Prompt p;
    const int wand = p.lying(p.make_wand({{"gun_config.deck_capacity", "2"}}), 110, 50);
    p.view.view_x = 100;
    p.prompt();  // the item is up at the window's top left: the panel is clamped
    ASSERT_EQ(p.hud.panels.size(), 1u);
    EXPECT_EQ(p.hud.panels[0].boxes[0].x, 4);
    EXPECT_EQ(p.hud.panels[0].boxes[0].y, 4);
    EXPECT_EQ(p.hud.panels[0].boxes[0].w, 129 * 2);
    EXPECT_EQ(p.state.last_shown.entity, wand);
    // The opposite corner: the 258 px wide box ends 4 px before the right edge, so its x is 1280 -
    // 258 - 4 = 1018.
    p.view.view_x = -2000;  // far to the right
    p.view.view_y = -2000;
    p.prompt();
    const PanelBox& box = p.hud.panels[0].boxes[0];
    EXPECT_EQ(box.x, 1280 - 129 * 2 - 4);
    EXPECT_EQ(box.y + box.h, 720 - 4);
    // The place kept is the clamped one that was drawn, which is where the dialog's slide later
    // starts.
    EXPECT_EQ(p.state.last_shown.x, box.x);
    p.pick_up.pending_wand = wand;  // no prompt or panel while a wand is pending
    p.prompt();
    EXPECT_TRUE(p.hud.prompt.empty());
    EXPECT_TRUE(p.hud.panels.empty());
}

TEST(NewWandDialog, TheFoundWandSlidesInFromItsLastPlace) {
    Prompt p;
    const int wand = p.make_wand({});
    // The slide needs this entity to be the pending wand; x 10 and y 300 are its starting point.
    p.state.last_shown = {wand, 10, 300};
    p.pick_up.pending_wand = wand;
    const int32_t rest_x = 640 - 129;  // width 129s centred
    const struct {
        int ms;
        // The share of the way covered, easing out over 250 ms: at 125 ms it is 1 - 0.5^3 = 0.875,
        // so x = 10 + 501 * 0.875 = 448 and y = 300 - 252 * 0.875 = 79.5, rounded to 80. Past 250
        // ms it stays at 1.
        double e;
    } steps[] = {{0, 0}, {125, 0.875}, {250, 1}, {400, 1}};
    for (const auto& c : steps) {
        p.now = SteadyClock::time_point{} + std::chrono::milliseconds(c.ms);
        ASSERT_TRUE(p.dialog());
        const PanelBox& box = p.hud.panels[1].boxes[0];
        EXPECT_EQ(box.x, int32_t(std::lround(10 + (rest_x - 10) * c.e))) << c.ms;
        EXPECT_EQ(box.y, int32_t(std::lround(300 + (48 - 300) * c.e))) << c.ms;
    }
    // Another wand's dialog shows at rest at once.
    Prompt q;
    q.state.last_shown = {q.make_wand({}), 10, 300};
    q.pick_up.pending_wand = q.make_wand({});
    ASSERT_TRUE(q.dialog());
    EXPECT_EQ(q.hud.panels[1].boxes[0].x, rest_x);
    EXPECT_TRUE(q.hud.panels[0].dim_screen);
    EXPECT_EQ(q.hud.panels[0].dim_alpha, 150);
}

TEST(NewWandDialog, EOrPopPickFillsTheFirstFreeSlot) {
    Prompt p;
    p.full_wand_slots();
    p.inventory.wand_slots[1] = 0;
    const int wand = p.make_wand({});
    p.pick_up.pending_wand = wand;
    EXPECT_TRUE(p.dialog());
    p.interact = true;
    EXPECT_FALSE(p.dialog());
    EXPECT_EQ(p.picked, (std::vector<int>{wand}));
    // The map tells the pick-up which slot to use. A missing entry would read as 0 here, so the
    // test frees slot 1 rather than slot 0.
    EXPECT_EQ(p.reserved[wand], 1);
    EXPECT_TRUE(p.released.empty());
    EXPECT_EQ(p.pick_up.pending_wand, 0);
    // The dialog clears the key it acted on, through the reference it was given, so the same press
    // cannot trigger something else.
    EXPECT_FALSE(p.interact);

    // KR_POPPICK "40:-1" acts as E from frame 40 on.
    Prompt q;
    q.full_wand_slots();
    q.inventory.wand_slots[3] = 0;
    // The part before the colon is the frame, the part after it the slot; -1 leaves the slot to
    // the first-free rule.
    q.state.pop_pick = pop_pick_from("40:-1");
    q.pick_up.pending_wand = q.make_wand({});
    q.frame = 39;
    EXPECT_TRUE(q.dialog());
    q.frame = 40;
    EXPECT_FALSE(q.dialog());
    EXPECT_EQ(q.reserved[q.picked.at(0)], 3);
    // Without the colon and a slot there is no choice at all.
    EXPECT_FALSE(pop_pick_from("40"));
}

TEST(NewWandDialog, ChoosingASlotReleasesItsWand) {
    Prompt p;
    const int old = p.full_wand_slots();
    const int wand = p.make_wand({});
    p.pick_up.pending_wand = wand;
    // Frame 0 makes the choice due at once, and it stays set, so the second dialog below chooses
    // slot 2 again.
    p.state.pop_pick = PopPick{0, 2};
    p.pay = false;  // a refusing pay hook: nothing else happens
    EXPECT_FALSE(p.dialog());
    EXPECT_TRUE(p.released.empty());
    EXPECT_TRUE(p.picked.empty());
    EXPECT_EQ(p.inventory.wand_slots[2], old);
    // A refused payment still closes the dialog, which is why the wand is made pending again
    // below.
    EXPECT_EQ(p.pick_up.pending_wand, 0);

    p.pay = true;
    p.pick_up.pending_wand = wand;
    EXPECT_FALSE(p.dialog());
    ASSERT_EQ(p.released.size(), 1u);
    EXPECT_EQ(p.released[0].item, old);
    EXPECT_DOUBLE_EQ(p.released[0].x, 100);
    // The old wand leaves from 5 above the player's y of 50.
    EXPECT_DOUBLE_EQ(p.released[0].y, 45);
    EXPECT_EQ(p.inventory.wand_slots[2], 0);
    EXPECT_EQ(p.reserved[wand], 2);
    EXPECT_EQ(p.picked, (std::vector<int>{wand}));
}

TEST(NewWandDialog, CancelEscAndADeadWand) {
    Prompt p;
    p.full_wand_slots();
    // This first call lays the dialog out, so that the height of its "Cancel" line can be read
    // from the texts.
    const int wand = p.make_wand({});
    p.pick_up.pending_wand = wand;
    ASSERT_TRUE(p.dialog());
    // "Cancel": 30s either side of the centre, from 2s above to 10s below its line (edges inside).
    int32_t cancel_y = 0;
    for (const PanelText& t : p.hud.panels[0].texts)
        if (t.text == "Cancel") cancel_y = t.y;
    ASSERT_GT(cancel_y, 0);
    for (const auto& [x, y] : {std::pair{640 - 60, cancel_y - 4}, {640 + 60, cancel_y + 20}}) {
        p.mouse_x = x;
        p.mouse_y = y;
        ASSERT_TRUE(p.dialog()) << x << "," << y;
        // -2 is the hover value of "Cancel", apart from the slot numbers.
        EXPECT_EQ(p.state.dialog.hovered, -2);
    }
    // One pixel past the right edge; mouse_y is still on the lower edge, which counts as inside,
    // so x alone decides.
    p.mouse_x = 640 + 61;
    ASSERT_TRUE(p.dialog());
    EXPECT_NE(p.state.dialog.hovered, -2);
    p.mouse_x = 640;
    p.mouse_y = cancel_y;
    // Clicks are a running count: the rise from 0 to 1 since the last call is the click.
    ++p.clicks;
    EXPECT_FALSE(p.dialog());
    EXPECT_EQ(p.pick_up.pending_wand, 0);
    EXPECT_TRUE(p.picked.empty());

    p.pick_up.pending_wand = wand;
    // Away from "Cancel", so that Esc alone can close the dialog.
    p.mouse_x = p.mouse_y = 0;
    p.escape = true;
    EXPECT_FALSE(p.dialog());
    EXPECT_FALSE(p.escape);
    EXPECT_EQ(p.pick_up.pending_wand, 0);

    p.pick_up.pending_wand = wand;
    // A wand that dies while pending ends the dialog without a choice and before a panel is drawn.
    p.world.kill_entity(wand);
    EXPECT_FALSE(p.dialog());
    EXPECT_EQ(p.pick_up.pending_wand, 0);
    EXPECT_TRUE(p.hud.panels.empty());
}

TEST(NewWandDialog, NoTickRunsWhileItIsUp) {
    FrameClock clock;
    StepFrame step;
    step.automated = true;
    step.new_wand_dialog_open = true;
    advance_fixed_step(clock, step);
    EXPECT_TRUE(clock.no_game_step);
    // The second argument repeats the dialog flag given to the step; the two must agree for the
    // tick to stand still.
    end_frame(clock, true);
    EXPECT_EQ(clock.tick, 0);
    step.new_wand_dialog_open = false;
    // The same clock goes on from tick 0, so the paused frame is not caught up later.
    advance_fixed_step(clock, step);
    EXPECT_FALSE(clock.no_game_step);
    end_frame(clock, false);
    EXPECT_EQ(clock.tick, 1);
}

}  // namespace
}  // namespace kr::test
