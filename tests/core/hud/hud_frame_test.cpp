// The HUD record of a frame: what a fresh record holds, what the first step
// fills from the states, the polymorph rule of the drawing step, and the
// start-up's brush palette and seed text.
#include <gtest/gtest.h>

#include <vector>

#include "behaviours/player_state.h"
#include "bodies/physics_state.h"
#include "core/hud/hud_steps.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"
#include "core/loop/view_state.h"
#include "core/startup/material_lookup.h"
#include "core/startup/run_options.h"
#include "data/material_table.h"
#include "gpu/ctrl_record.h"
#include "platform/window_input.h"

namespace kr {
namespace {

// The context is declared last because it is built from the members above it. It keeps the raw
// pointer ctrl.data(), so ctrl must not be resized once the struct exists. The canvas and the view
// both use 320 x 180, matching the size of pixels.
struct HudSteps {
    HudState state;
    EntityWorldState entities;
    PlayerState player;
    ViewState view;
    FrameState frame;
    PhysicsState physics;
    WindowInput input;
    std::vector<float> ctrl = std::vector<float>(kCtrlWords, 0.0f);
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(320) * 180, 0);
    HudContext context{frame.hud, state, entities, player, view, frame, physics, nullptr, {}, input, ctrl.data(), nullptr};

    HudSteps() {
        state.canvas.pixels = pixels.data();
        view.out_w = 320;
        view.out_h = 180;
    }
};

TEST(HudFrame, AFreshRecordHoldsItsDefaults) {
    const HudFrame h;
    EXPECT_EQ(h.hp, 4.0f);
    EXPECT_EQ(h.max_hp, 4.0f);
    EXPECT_EQ(h.jetpack, 1.0f);
    EXPECT_EQ(h.air, 1.0f);
    EXPECT_EQ(h.brush_size, 6);
    EXPECT_EQ(h.sim_speed, 1);
    EXPECT_EQ(h.gui_scale, 2);
    EXPECT_EQ(h.active_wand, -1);
    EXPECT_EQ(h.active_slot, -1);
    EXPECT_EQ(h.hovered_slot, -1);
    EXPECT_EQ(h.drag_type, -1);
    EXPECT_EQ(h.prompt_x, -1);
    EXPECT_EQ(h.prompt_colour, 0xFFFFFFFFu);
    EXPECT_FALSE(h.has_player);
    EXPECT_TRUE(h.messages.empty());
}

TEST(HudFrame, FirstStepFillsFromTheStates) {
    HudSteps s;
    // Stale on purpose: the step must rebuild the record, so the 99 may not survive and money ends
    // at 0.
    s.frame.hud.money = 99;
    s.frame.hud.plain_texts.push_back({});  // last frame's texts go
    s.ctrl[kCtrlPlayerHp] = 2.5f;
    s.ctrl[kCtrlPlayerFlight] = 0.25f;
    s.player.selected_item_slot = 2;
    s.state.world_text = "seed 5";
    // The position 40 is set but must be ignored while mouse_moved is false; the record then shows
    // -1.
    s.input.mouse_moved = false;
    s.input.mouse_x = 40;
    s.view.out_w = 1280;
    hud_frame_step(s.context);
    const HudFrame& h = s.frame.hud;
    EXPECT_EQ(h.hp, 2.5f);
    EXPECT_EQ(h.jetpack, 0.25f);
    EXPECT_EQ(h.money, 0);
    EXPECT_TRUE(h.plain_texts.empty());
    // Item slot 2 becomes active slot 6, an offset of 4.
    EXPECT_EQ(h.active_slot, 6);
    EXPECT_EQ(h.world_text, "seed 5");
    EXPECT_EQ(h.mouse_x, -1) << "the mouse has not moved in the window";
    EXPECT_EQ(h.gui_scale, 2);
    EXPECT_TRUE(h.world_mode);
    EXPECT_FALSE(h.show_perf);
    // No selection must pass through as -1; adding the offset blindly would give 3 and mark a
    // slot.
    s.player.selected_item_slot = -1;
    hud_frame_step(s.context);
    EXPECT_EQ(s.frame.hud.active_slot, -1);
}

TEST(HudFrame, APolymorphedPlayerShowsNoHandRows) {
    // The false round is the control: it shows that the drawing step itself leaves the rows alone,
    // so their loss in the true round comes from the polymorph flag.
    for (const bool polymorphed : {false, true}) {
        HudSteps s;
        HudFrame& h = s.frame.hud;
        // The rows are filled by hand because only the drawing step runs here, not the steps
        // before it.
        h.wand_slots.resize(4);
        h.item_slots.resize(4);
        h.spell_icons.resize(3);
        h.spell_uses = {1, -1, 2};
        h.active_wand = 1;
        h.active_slot = 5;
        s.frame.control.polymorphed = polymorphed;
        hud_drawing_step(s.context);
        EXPECT_EQ(h.wand_slots.empty(), polymorphed);
        EXPECT_EQ(h.item_slots.empty(), polymorphed);
        EXPECT_EQ(h.spell_icons.empty(), polymorphed);
        EXPECT_EQ(h.spell_uses.empty(), polymorphed);
        // The active indexes must be reset together with the rows, or 1 and 5 would point into
        // empty lists.
        EXPECT_EQ(h.active_wand, polymorphed ? -1 : 1);
        EXPECT_EQ(h.active_slot, polymorphed ? -1 : 5);
        // The canvas takes its width from the view in both rounds, so drawing goes on for a
        // polymorphed player.
        EXPECT_EQ(s.state.canvas.width, 320);
    }
}

TEST(HudFrame, PaletteColoursAndTheSeedText) {
    MaterialTable table;
    // Sand has only a wang colour, while water has both kinds, so the two cover the fallback and
    // the preferred source.
    table.load(R"(<Materials>
        <CellData name="air" />
        <CellData name="sand" wang_color="ff102030" />
        <CellData name="water" wang_color="80405060"><Graphics color="7f0a0b0c" /></CellData>
    </Materials>)");
    // Only sand and water get an index; the third brush checked below comes out as air, the first
    // material of the table.
    RequiredMaterials r;
    r.sand = 1;
    r.water = 2;
    HudState hud;
    // The seed comes from a default RunOptions, so changing that default changes the text expected
    // below.
    set_hud_world(hud, table, r, RunOptions{}.world_seed);
    EXPECT_EQ(hud.world_text, "seed 1729514036");
    EXPECT_STREQ(hud.brush_names[0], "sand");
    EXPECT_EQ(hud.brush_colours[0], 0xFF102030u) << "the wang colour when the graphics colour is 0";
    // The graphics colour 7f0a0b0c wins over the wang colour, and its alpha 7f is replaced by ff
    // so that the brush shows opaque.
    EXPECT_EQ(hud.brush_colours[1], 0xFF0A0B0Cu);
    EXPECT_STREQ(hud.brush_names[2], "air");
}

}  // namespace
}  // namespace kr
