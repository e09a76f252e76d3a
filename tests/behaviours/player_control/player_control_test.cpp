/*
 * Checks what the player control writes for given keys, mouse input, flags and test switches. Most
 * cases set up a ControlRig, run one or more frames and read the control words, edits, sounds and
 * the state that persists between frames. Where switches matter, their guards come before the rig,
 * which has to be built after them. The dig curve and the switch parser are called directly,
 * without a rig.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "behaviours/behaviour_switches.h"
#include "behaviours/player_control/control_rig.h"
#include "entities/entity_runtime.h"
#include "platform/virtual_keys.h"
#include "switch_guard.h"

namespace {

using kr::EditRecord;
using kr::test::ControlRig;
using kr::test::kCreatureProjectile;
using kr::test::kPlayerX;
using kr::test::kPlayerY;
using kr::test::SwitchGuard;
using Text = std::optional<std::string>;

TEST(PlayerControl, MovementWordsFromTheKeys) {
    struct Case {
        std::set<int> keys;
        int32_t move_x, up;
    };
    // Arrow keys and letters count as the same direction, so Left with D cancels out just as Left
    // with Right does. Space and W both raise the up word.
    const Case cases[] = {
        {{kr::vk::Left, kr::vk::Right}, 0, 0},
        {{'A'}, -1, 0},
        {{'D', kr::vk::Space}, 1, 1},
        {{kr::vk::Left, 'D', 'W'}, 0, 1},
    };
    for (const Case& c : cases) {
        ControlRig rig;
        rig.keys = c.keys;
        rig.run(1);
        EXPECT_EQ(rig.word(kr::kCtrlMoveX), c.move_x);
        EXPECT_EQ(rig.word(kr::kCtrlUp), c.up);
    }
    ControlRig background;
    background.keys = {'A', 'W', 'S'};
    // The keys are still in the set, but without the foreground none of them may reach the control
    // words.
    background.foreground = false;
    background.run(1);
    EXPECT_EQ(background.word(kr::kCtrlMoveX), 0);
    EXPECT_EQ(background.word(kr::kCtrlUp), 0);
    EXPECT_EQ(background.word(kr::kCtrlDown), 0);
}

TEST(PlayerControl, AutomatedFrameWritesNoMovementAndKeepsTheCreatureProjectile) {
    ControlRig rig;
    rig.flags.automated = true;
    rig.keys = {'A', 'W', 'S'};
    rig.run(12);
    EXPECT_EQ(rig.word(kr::kCtrlMoveX), 0);
    EXPECT_EQ(rig.word(kr::kCtrlUp), 0);
    EXPECT_EQ(rig.word(kr::kCtrlDown), 0);
    EXPECT_EQ(rig.word(kr::kCtrlTick), 12);
    EXPECT_EQ(rig.word(kr::kCtrlPlayerPresent), 1);
    EXPECT_EQ(rig.word(kr::kCtrlAimX), -1);
    EXPECT_EQ(rig.word(kr::kCtrlAimY), -1);
    // This value and the slot count come from the start words the rig was built with, so writing a
    // frame must leave them intact.
    EXPECT_EQ(rig.word(kr::kCtrlCreatureProjectile), kCreatureProjectile);
    EXPECT_EQ(rig.word(kr::kCtrlEntitySlots), 2);
}

TEST(PlayerControl, StuckTenFramesDoesNothingElevenStartsTheDig) {
    ControlRig rig;
    // The sand reaches 20 cells to each side of the player, so the box is buried completely.
    rig.fill("sand", 180, 280, 220, 320);
    for (int frame = 1; frame <= 10; ++frame) {
        if (frame == 10) rig.keys = {kr::vk::Left, kr::vk::Up};
        rig.run(frame);
    }
    EXPECT_EQ(rig.state.unstick.stuck_frames, 10);
    EXPECT_TRUE(rig.edits.empty());
    rig.keys = {kr::vk::Right, kr::vk::Up};
    // The dig value is the stuck frames beyond 10, less the age of the oldest direction press.
    // Here that is 11 - 10 = 1, less 1 for the Left pressed at frame 10, so dig 0: no growth and
    // the base speed of 10.
    rig.run(11);
    ASSERT_EQ(rig.edits.size(), 1u);
    const EditRecord& e = rig.edits[0];
    // The player's box, grown by nothing, dug at 10 cells per second.
    EXPECT_FLOAT_EQ(e.x, kPlayerX - 2);
    // In this mode the record describes a box, not a circle: x and y are its low corner, radius
    // and mode_a its high corner, and material carries the speed. Do not read those fields by
    // their names here.
    EXPECT_FLOAT_EQ(e.y, kPlayerY - 3);
    EXPECT_FLOAT_EQ(e.radius, kPlayerX + 2);
    EXPECT_FLOAT_EQ(e.mode_a, kPlayerY + 3);
    EXPECT_FLOAT_EQ(e.mode, 13);
    EXPECT_FLOAT_EQ(e.material, 10);
    EXPECT_FLOAT_EQ(e.rate, 0);
    EXPECT_FLOAT_EQ(e.mode_b, 0);

    // One frame in open air resets the count to 0 and adds no edit, so the dig has to be earned
    // again from the start.
    rig.fill("air", 180, 280, 220, 320);
    rig.run(12);
    EXPECT_EQ(rig.state.unstick.stuck_frames, 0);
    EXPECT_EQ(rig.edits.size(), 1u);
}

TEST(PlayerControl, DigGrowsTheBoxAndReachesFullSpeedAt110) {
    struct Case {
        int dig;
        float grow, speed;
    };
    // The speed is 10 * (19 * t * t + 1) with t = (dig - 10) / 100 held between 0 and 1: dig 50
    // gives t = 0.4 and the 0.16 below, and 110 gives 200. Growth starts later, as 2 * u * u with
    // u = (dig - 50) / 100 held to the same range: 110 gives 2 * 0.36 = 0.72, and from 150 on it
    // stays at 2.
    const Case cases[] = {
        {0, 0, 10},
        {10, 0, 10},
        {50, 0, 10 * (19 * 0.16f + 1)},
        {100, 0.5f, 10 * (19 * 0.81f + 1)},
        {109, 2 * 0.59f * 0.59f, 10 * (19 * 0.99f * 0.99f + 1)},
        {110, 0.72f, 200},
        {150, 2, 200},
        {1024, 2, 200},
    };
    for (const Case& c : cases) {
        const kr::DigStep step = kr::dig_step(c.dig);
        EXPECT_NEAR(step.grow, c.grow, 1e-4) << c.dig;
        EXPECT_NEAR(step.speed, c.speed, 1e-3) << c.dig;
    }
}

TEST(PlayerControl, LongStuckDigClearsStaticCells) {
    ControlRig rig;
    rig.fill("sand", 180, 280, 220, 320);
    for (int frame = 1; frame <= 170; ++frame) {
        // Left is pressed only here and stays the oldest of the three directions, which sets the
        // age of 10 at frame 170.
        if (frame == 160) rig.keys = {kr::vk::Left, kr::vk::Up};
        if (frame == 165) rig.keys = {kr::vk::Right, kr::vk::Up};
        rig.run(frame);
    }
    // 160 frames allowed, the oldest press 10 frames ago: dig 150.
    const EditRecord& dug = rig.edits.back();
    // Dig 150 grows the box by 2 on each side, so the half width goes from 2 to 4 and the half
    // height from 3 to 5.
    EXPECT_FLOAT_EQ(dug.x, kPlayerX - 4);
    EXPECT_FLOAT_EQ(dug.mode_a, kPlayerY + 5);
    EXPECT_FLOAT_EQ(dug.material, 200);
    EXPECT_FLOAT_EQ(dug.mode, 13);
    // This sand is not marked liquid_static, so even 170 stuck frames leave the counter at 0.
    EXPECT_EQ(rig.state.unstick.static_counter, 0);

    // In static sand the counter climbs until the box is cleared outright.
    ControlRig packed;
    packed.fill("packed_sand", 180, 280, 220, 320);
    // One key a frame, so every direction is pressed again after three frames and the oldest press
    // stays recent while the stuck count climbs.
    const std::set<int> cycle[] = {{kr::vk::Left}, {kr::vk::Right}, {kr::vk::Up}};
    int first_clear = 0;
    for (int frame = 1; frame <= 120 && first_clear == 0; ++frame) {
        packed.keys = cycle[frame % 3];
        packed.run(frame);
        // Mode 14 is the outright clear. The loop ends at the first one, and first_clear stays 0
        // if 120 frames do not bring it.
        if (!packed.edits.empty() && packed.edits.back().mode == 14) first_clear = frame;
    }
    ASSERT_GT(first_clear, 0);
    EXPECT_GT(packed.state.unstick.static_counter, 1000);
    // The ordinary dig must have come first; the clear only follows once the counter has passed
    // 1000.
    EXPECT_FLOAT_EQ(packed.edits.front().mode, 13);
}

TEST(PlayerControl, UnstickingWaitsForAPlayerInControl) {
    struct Case {
        const char* what;
        void (*set)(ControlRig&);
    };
    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in Case.
    const Case cases[] = {
        {"held", [](ControlRig& r) { r.flags.held = true; }},
        {"polymorphed", [](ControlRig& r) { r.flags.polymorphed = true; }},
        {"free camera", [](ControlRig& r) { r.flags.free_camera = true; }},
        {"freed record", [](ControlRig& r) { r.read_back[0].st.w = kr::ent_flag::freed; }},
    };
    for (const Case& c : cases) {
        ControlRig rig;
        rig.fill("sand", 180, 280, 220, 320);
        c.set(rig);
        // 20 frames are twice the allowance of 10, and the count must not even begin.
        for (int frame = 1; frame <= 20; ++frame) rig.run(frame);
        EXPECT_EQ(rig.state.unstick.stuck_frames, 0) << c.what;
    }
}

TEST(PlayerControl, AimCellStaysInsideTheWindow) {
    ControlRig rig;
    rig.view.scale = 2;
    rig.window.mouse_moved = true;
    // At scale 2 these are cell 1024 and cell 576, each one past the last, so the aim is held at
    // 1023 and 575.
    rig.window.mouse_x = 2048;
    rig.window.mouse_y = 1152;
    rig.run(1);
    EXPECT_EQ(rig.word(kr::kCtrlAimX), 1023);
    EXPECT_EQ(rig.word(kr::kCtrlAimY), 575);
    rig.window.mouse_x = 101;
    rig.window.mouse_y = -40;
    // The crop is added before the division by the scale: (101 + 20) / 2 is 60 in whole cells.
    // Dividing first would give 70. The negative y is held at 0.
    rig.view.crop_x = 20;
    rig.run(2);
    EXPECT_EQ(rig.word(kr::kCtrlAimX), 60);
    EXPECT_EQ(rig.word(kr::kCtrlAimY), 0);

    // Until mouse_moved is set the position counts as unknown, so x = 100 is ignored and the held
    // button does not fire.
    ControlRig unknown;
    unknown.window.mouse_x = 100;
    unknown.window.left_held = true;
    unknown.run(1);
    EXPECT_EQ(unknown.word(kr::kCtrlAimX), -1);
    EXPECT_FALSE(unknown.state.fire);
}

TEST(PlayerControl, ClickOverTheInterfaceNeverFiresUntilReleased) {
    ControlRig rig;
    rig.window.mouse_moved = true;
    rig.window.mouse_x = 15;
    rig.window.mouse_y = 15;
    rig.rects = {{10, 10, 20, 20}};
    rig.press(1);
    EXPECT_FALSE(rig.state.fire);
    rig.window.mouse_x = 500;  // dragged off the interface, still held
    rig.run(2);
    EXPECT_FALSE(rig.state.fire);
    rig.release(3);
    // The release ended the block, so a new press that starts off the interface fires.
    rig.press(4);
    EXPECT_TRUE(rig.state.fire);

    ControlRig brush;
    brush.window.mouse_moved = true;
    // The request is consumed in the frame that switches the mode, and the button already held in
    // that frame must not fire.
    brush.window.brush_mode_request = true;
    brush.window.left_held = true;
    brush.run(1);
    EXPECT_TRUE(brush.state.brush_mode);
    EXPECT_FALSE(brush.window.brush_mode_request);
    EXPECT_FALSE(brush.state.fire);
}

TEST(PlayerControl, TabOpensTheInventoryOnlyForAPlayerInControl) {
    ControlRig free;
    free.flags.free_camera = true;
    free.window.inventory_request = true;
    const kr::ControlEvents none = free.run(1);
    EXPECT_FALSE(free.state.inventory_open);
    // A refused request is dropped, not kept, so the inventory does not pop open later when
    // control returns.
    EXPECT_FALSE(free.window.inventory_request);
    EXPECT_FALSE(none.inventory_toggled);
    EXPECT_TRUE(free.sounds.empty());

    ControlRig rig;
    rig.window.inventory_request = true;
    EXPECT_TRUE(rig.run(1).inventory_toggled);
    EXPECT_TRUE(rig.state.inventory_open);
    ASSERT_EQ(rig.sounds.size(), 1u);
    EXPECT_EQ(rig.sounds[0].event, "ui/inventory_open");
    EXPECT_FLOAT_EQ(rig.sounds[0].x, kPlayerX);
    EXPECT_FLOAT_EQ(rig.sounds[0].y, kPlayerY);
    EXPECT_FLOAT_EQ(rig.sounds[0].volume, 1.0f);
    // The free camera closes it again, with its sound.
    rig.flags.free_camera = true;
    rig.run(2);
    EXPECT_FALSE(rig.state.inventory_open);
    ASSERT_EQ(rig.sounds.size(), 2u);
    EXPECT_EQ(rig.sounds[1].event, "ui/inventory_close");
}

TEST(PlayerControl, KickIsWrittenOnceAndItsHitIsDue) {
    // The world is built without an archive or a second service; the kick needs only that one is
    // present.
    kr::EntityRuntime world(nullptr, nullptr);
    ControlRig rig;
    rig.world = &world;
    rig.window.kick_request = true;
    rig.flags.held = true;
    EXPECT_FALSE(rig.run(1).kick_hit_due);
    EXPECT_TRUE(rig.window.kick_request);  // waits for a frame that is not held
    rig.flags.held = false;
    EXPECT_TRUE(rig.run(1).kick_hit_due);
    EXPECT_EQ(rig.word(kr::kCtrlKick), 1);
    EXPECT_EQ(rig.kicks, 1);
    EXPECT_FALSE(rig.window.kick_request);
    // The kick word lasts one frame: the next one writes 0 again, so a single request cannot kick
    // twice.
    EXPECT_FALSE(rig.run(2).kick_hit_due);
    EXPECT_EQ(rig.word(kr::kCtrlKick), 0);

    // Unlike a held frame, which keeps the request, a polymorphed one discards it.
    ControlRig polymorphed;
    polymorphed.flags.polymorphed = true;
    polymorphed.window.kick_request = true;
    EXPECT_FALSE(polymorphed.run(1).kick_hit_due);
    EXPECT_EQ(polymorphed.word(kr::kCtrlKick), 0);
    EXPECT_FALSE(polymorphed.window.kick_request);
}

TEST(PlayerControl, PolymorphedPlayerAttacksOnTheFireEdgeAndNeverFires) {
    ControlRig rig;
    rig.flags.polymorphed = true;
    // Without this the aim would be unknown.
    rig.window.mouse_moved = true;
    rig.press(1);
    // The button is still down here, and holding it must not add an attack; only the release and
    // the second press do.
    rig.run(2);
    EXPECT_EQ(rig.attacks, 1);
    EXPECT_FALSE(rig.state.fire);
    rig.release(3);
    rig.press(4);
    EXPECT_EQ(rig.attacks, 2);
}

TEST(PlayerControl, ScriptedClickHoldsFrames30To35) {
    SwitchGuard click(kr::behaviour_switches().click_at, Text("30"));
    SwitchGuard mouse(kr::behaviour_switches().mouse, Text("100:50"));
    ControlRig rig;
    rig.flags.automated = true;
    // The loop begins two frames before the click and ends three after its last frame, so both
    // edges fall inside it.
    for (int frame = 28; frame <= 38; ++frame) {
        rig.run(frame);
        const bool down = frame >= 30 && frame <= 35;
        EXPECT_EQ(rig.window.left_held, down) << frame;
        EXPECT_EQ(rig.state.fire, down) << frame;
    }
    // The counters record edges, so six held frames still make one press and one release.
    EXPECT_EQ(rig.window.left_presses, 1);
    EXPECT_EQ(rig.window.left_releases, 1);
    EXPECT_EQ(rig.word(kr::kCtrlAimX), 100);
    EXPECT_EQ(rig.word(kr::kCtrlAimY), 50);
}

TEST(PlayerControl, ScriptedDragMovesTheMouseWithTheButtonDown) {
    // A drag is first frame, last frame, start x and y, end x and y. Semicolons separate drags,
    // and an entry that does not parse is skipped without losing those after it.
    SwitchGuard drag(kr::behaviour_switches().inventory_drag, Text("10:14:0:0:40:80;junk;20:20:7:8:9:10"));
    ControlRig rig;
    rig.flags.automated = true;
    // Four steps from 0 to 40 move x by 10 a frame. The y runs from 0 to 80, so it is twice x
    // throughout.
    const int xs[] = {0, 10, 20, 30, 40};
    for (int frame = 10; frame <= 14; ++frame) {
        rig.run(frame);
        EXPECT_EQ(rig.window.mouse_x, xs[frame - 10]) << frame;
        EXPECT_EQ(rig.window.mouse_y, 2 * xs[frame - 10]) << frame;
        EXPECT_TRUE(rig.window.left_held) << frame;
    }
    // The last frame of the drag still holds the button; the release comes one frame later.
    rig.run(15);
    EXPECT_FALSE(rig.window.left_held);
    rig.run(20);  // a drag of one frame jumps to its end and never presses
    EXPECT_EQ(rig.window.mouse_x, 9);
    EXPECT_EQ(rig.window.mouse_y, 10);
    EXPECT_FALSE(rig.window.left_held);
    EXPECT_EQ(rig.window.left_presses, 1);
    EXPECT_EQ(rig.window.left_releases, 1);
    EXPECT_EQ(rig.word(kr::kCtrlAimX), -1);  // an automated run knows no mouse without KR_MOUSE
}

TEST(PlayerControl, SwitchTextsParseOnceAndMalformedOnesAreIgnored) {
    kr::BehaviourSwitches texts;
    // The texts cover a non-number, a wrong separator, a negative number, a missing radius and an
    // empty string. A bad one leaves its own switch unset and the others untouched.
    texts.inventory_open_at = "x";
    texts.mouse = "12;4";
    texts.auto_walk = "-5";
    texts.bury = "water";
    texts.down_from = "40";
    texts.down_until = "";
    const kr::ControlSwitches s = kr::control_switches_from(texts);
    EXPECT_FALSE(s.inventory_open_at);
    EXPECT_FALSE(s.mouse);
    EXPECT_FALSE(s.click_at);
    EXPECT_EQ(s.auto_walk, -1);
    ASSERT_TRUE(s.bury);
    EXPECT_EQ(s.bury->material, "water");
    // Without a radius after the material, 10 is used.
    EXPECT_FLOAT_EQ(s.bury->radius, 10);
    EXPECT_EQ(s.down_from, 40);
    EXPECT_FALSE(s.down_until);
}

TEST(PlayerControl, TestSwitchesOpenBuryAndHoldDown) {
    SwitchGuard open(kr::behaviour_switches().inventory_open_at, Text("3"));
    SwitchGuard bury(kr::behaviour_switches().bury, Text("water:6.5"));
    SwitchGuard down(kr::behaviour_switches().down_from, Text("31"));
    SwitchGuard until(kr::behaviour_switches().down_until, Text("33"));
    ControlRig rig;
    rig.flags.automated = true;
    std::vector<int> down_frames;
    for (int frame = 1; frame <= 35; ++frame) {
        rig.run(frame);
        // The switch opens the inventory once and it stays open; later frames do not toggle it.
        EXPECT_EQ(rig.state.inventory_open, frame >= 3) << frame;
        if (rig.word(kr::kCtrlDown)) down_frames.push_back(frame);
    }
    // down_until is exclusive: from 31 until 33 holds frames 31 and 32.
    EXPECT_EQ(down_frames, (std::vector<int>{31, 32}));
    // One edit after 35 frames shows that the burying happens only once.
    ASSERT_EQ(rig.edits.size(), 1u);
    const EditRecord& e = rig.edits[0];
    EXPECT_FLOAT_EQ(e.x, kPlayerX);
    // The centre lies 4 cells above the player, as rows count downwards. In this mode radius and
    // material do hold a radius and a material index, unlike in the dig record.
    EXPECT_FLOAT_EQ(e.y, kPlayerY - 4);
    EXPECT_FLOAT_EQ(e.radius, 6.5f);
    EXPECT_FLOAT_EQ(e.mode, 1);
    EXPECT_FLOAT_EQ(e.material, float(rig.materials.find("water")->index));
    EXPECT_FLOAT_EQ(e.rate, 1);
}

TEST(PlayerControl, ReleasedItemsSpinUntilTheyLeaveTheWorld) {
    kr::EntityRuntime world(nullptr, nullptr);
    const auto entity_at = [&world](int slot) {
        const int id = world.create_entity("item");
        world.find_entity(id)->gpu_slot = slot;
        return id;
    };
    // Only item is fit to spin: child has a parent, dead is not alive, and slot 5 lies past the
    // rig's four entity slots.
    const int item = entity_at(2), child = entity_at(1), dead = entity_at(3), beyond = entity_at(5);
    world.find_entity(child)->parent = item;
    world.find_entity(dead)->alive = false;
    ControlRig rig;
    rig.world = &world;
    rig.state.spinning = {{item, 6.25f}, {child, 0}, {dead, 0}, {beyond, 0}};
    rig.run(1);
    ASSERT_EQ(rig.state.spinning.size(), 1u);
    const float angle = rig.state.spinning.at(item);
    // One step adds 0.0667 to 6.25, which passes a full turn of 6.2832, so the angle wraps to
    // about 0.0335.
    EXPECT_NEAR(angle, 6.25f + 0.06666667f - 6.2831855f, 1e-5);
    EXPECT_FLOAT_EQ(rig.ents[2].ex7.x, angle);
    EXPECT_EQ(rig.ents[2].st.w & kr::ent_flag::not_self_moving, kr::ent_flag::not_self_moving);
    using Upload = std::array<size_t, 3>;
    // The first frame sends the angle and then the flag word, which is the fourth 4-byte word of
    // st and so starts 12 bytes in.
    EXPECT_EQ(rig.uploads, (std::vector<Upload>{{2, kr::ent_offset::ex7, 4}, {2, kr::ent_offset::st + 12, 4}}));
    rig.run(2);
    EXPECT_EQ(rig.uploads.size(), 3u);  // the flag is already set
    // Death alone removes the entry, even though the entity keeps its slot number.
    world.find_entity(item)->alive = false;
    rig.run(3);
    EXPECT_TRUE(rig.state.spinning.empty());
}

}  // namespace
