// The player's hit points as scripts set them, the screen messages, the bodies
// of dead owners, and the player's deaths, saving graces and extra lives.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "behaviours/body_owners.h"
#include "behaviours/grant_protection.h"
#include "behaviours/player_events.h"
#include "behaviours/player_hp_sync.h"
#include "damage_fixture.h"
#include "entities/entity_runtime.h"
#include "physics/rigid_body_table.h"
#include "ui/screen_messages.h"

namespace kr {
namespace {

using test::DamageFixture;

// The base fixture leaves the player without a damage model, so a test that needs one adds it and
// finds its component id in model.
struct PlayerFixture : DamageFixture {
    PlayerLife life;
    int model = 0;
    int player() const { return s.world.player; }
    void give_damage_model(const std::string& hp, const std::string& max) {
        model = s.world.add_component(player(), "DamageModelComponent", {{"hp", hp}, {"max_hp", max}});
    }
};

TEST(PlayerHpMessages, ScriptsSetHpAndMaxHpWithoutReportingDamage) {
    PlayerFixture f;
    f.give_damage_model("9", "6");
    f.s.ctrl[kCtrlPlayerHp] = 4;
    sync_player_hp_from_scripts(f.s.slots, f.life, f.state, false);
    // The record keeps the maximum in thousandths, so 6 reads 6000. The script's hp of 9 is cut to
    // that maximum in the record and in the control word alike.
    EXPECT_EQ(f.record(0).aux.x, 6000);
    EXPECT_FLOAT_EQ(f.life.player_max_hp, 6);
    EXPECT_FLOAT_EQ(f.record(0).hp.x, 6) << "held at the max";
    EXPECT_FLOAT_EQ(f.s.ctrl[kCtrlPlayerHp], 6);

    // A script's -1: the next damage pass reports nothing.
    f.s.world.add_component(f.player(), "LuaComponent", {{"script_damage_received", "data/hurt.lua"}});
    // Gives the damage pass its baseline of 6 hp, without which the later fall to 5 would prove
    // nothing.
    f.run();
    f.s.world.set_component_value(f.model, "hp", LVal::string("5"));
    // The sync has to come before the damage pass: it takes the damage state as well, so that the
    // pass does not mistake the script's change from 6 to 5 for a hit.
    sync_player_hp_from_scripts(f.s.slots, f.life, f.state, false);
    f.run();
    EXPECT_FLOAT_EQ(f.s.ctrl[kCtrlPlayerHp], 5);
    EXPECT_TRUE(f.calls_of("damage_received").empty());
    // Only the control word is changed, not the record of slot 0, and this is enough for the
    // player's damage to be noticed.
    f.s.ctrl[kCtrlPlayerHp] = 2;  // a real hit
    f.run();
    EXPECT_EQ(f.calls_of("damage_received").size(), 1u);
}

TEST(PlayerHpMessages, MessagesLastFourAnd280Ticks) {
    EXPECT_EQ(screen_message_text("title", "description"), "title: description");
    EXPECT_EQ(screen_message_text("", "description"), "description");
    ScreenMessages m;
    for (int i = 0; i < 5; ++i) post_screen_message(m, std::to_string(i));
    age_screen_messages(m);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m.front().text, "1") << "the fifth evicts the oldest";
    // With the call above this makes 280 ticks, the last on which the messages still stand; one
    // more clears them all at once.
    for (int i = 0; i < 279; ++i) age_screen_messages(m);
    EXPECT_EQ(m.size(), 4u);
    age_screen_messages(m);
    EXPECT_TRUE(m.empty());
}

TEST(PlayerHpMessages, ADeadOwnersBodyIsFreedTheSameTick) {
    PlayerFixture f;
    const int prop = f.creature();
    std::vector<uint8_t> host(kRigidHostBytes), shapes(kRigidShapesBytes);
    RigidBodyTable bodies;
    // The table works on these two buffers, so they are declared before it and outlive it.
    bodies.bind(host.data(), shapes.data());
    *bodies.count = 3;
    const int slot = f.s.world.find_entity(prop)->gpu_slot;
    bodies.record(0).owner = slot;                               // owned by the dead slot
    bodies.record(1).owner = 0;                                  // the living player's
    bodies.record(2).owner = 0;
    bodies.record(2).origin_plus_one = float(slot + 1);          // born of the dead slot
    // The flag alone marks the owner as dead. No death pass runs in between, so the bodies go in
    // the very tick the flag is set.
    f.record(slot).st.w |= ent_flag::freed;
    free_bodies_of_dead_owners(bodies, f.s.slots);
    EXPECT_TRUE(bodies.is_free(0));
    EXPECT_FALSE(bodies.is_free(1));
    EXPECT_TRUE(bodies.is_free(2));
}

// Taking the messages also empties the queue, so each call gives only the titles posted since the
// last one.
std::vector<std::string> messages_of(EntityRuntime& world) {
    std::vector<std::string> out;
    for (const OnScreenMessage& m : world.take_messages()) out.push_back(m.title);
    return out;
}

TEST(PlayerEvents, GraceAndExtraLivesInOneFrameAndTheCountersZeroed) {
    PlayerFixture f;
    std::vector<int> respawns;
    for (int i = 0; i < 2; ++i) {
        const int e = f.s.world.create_entity("respawn");
        respawns.push_back(f.s.world.add_component(e, "GameEffectComponent", {{"effect", "RESPAWN"}, {"mCounter", "0"}}));
        f.s.world.add_child(f.player(), e);
    }
    const int icon_holder = f.s.world.create_entity("icon");
    const int icon = f.s.world.add_component(icon_holder, "UIIconComponent",
                                             {{"icon_sprite_file", "data/ui_gfx/perk_icons/respawn.png"}});
    f.s.world.add_child(f.player(), icon_holder);
    // Throws away whatever the setup has posted, so the first check below sees only the messages
    // of the events.
    f.s.world.take_messages();

    // These two counters are integers kept in the bits of a float, whereas the deaths are stored
    // as a plain float. Taking them must zero all three words, or the same events would be handled
    // again next frame.
    f.s.ctrl[kCtrlSavingGraces] = std::bit_cast<float>(1);
    f.s.ctrl[kCtrlExtraLives] = std::bit_cast<float>(1);
    f.s.ctrl[kCtrlPlayerDeaths] = 2;
    const PlayerEventCounters c = take_player_event_counters(f.s.slots.ctrl);
    EXPECT_EQ(c.saving_graces, 1);
    EXPECT_EQ(c.extra_lives, 1);
    EXPECT_EQ(c.deaths, 2);
    for (uint32_t w : {kCtrlSavingGraces, kCtrlExtraLives, kCtrlPlayerDeaths}) EXPECT_EQ(f.s.ctrl[w], 0);

    int teleports = 0;
    // The 50 is the frame that the kill line prints, and false keeps that line off until kill_log
    // is set further down.
    PlayerEventWorld w{&f.s.world, f.life, 50, false, [&teleports] { ++teleports; }};
    testing::internal::CaptureStdout();
    run_player_events(w, c);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the death lines are KR_KILLPLAYER's";
    EXPECT_EQ(messages_of(f.s.world),
              (std::vector<std::string>{"Log gamefx savinggrace", "Log gamefx respawn"}));
    // A death, a saving grace and an extra life all arrive in one call. The grace is reported
    // before the respawn, and the countdown starts even though a life was spent.
    EXPECT_EQ(f.life.death_countdown, kDeathCountdownFrames);
    EXPECT_EQ(teleports, 1);
    // One extra life spends one effect: the first counter goes to 1, the second stays at 0 for the
    // next life, and the icon changes to its spent picture.
    EXPECT_EQ(f.s.world.component_text_or(respawns[0], "mCounter", ""), "1");
    EXPECT_EQ(f.s.world.component_text_or(respawns[1], "mCounter", ""), "0");
    EXPECT_EQ(f.s.world.component_text_or(icon, "icon_sprite_file", ""),
              "data/ui_gfx/perk_icons/respawn_spent.png");

    // The deaths come first in the braces and the extra lives last, so this is one extra life and
    // no death, while {1, 0, 0} below is a death alone.
    const PlayerEventCounters life{0, 0, 1};
    run_player_events(w, life);
    EXPECT_EQ(f.s.world.component_text_or(respawns[1], "mCounter", ""), "1") << "the next unspent one";
    run_player_events(w, life);  // none left: the message and the protection only
    w.kill_log = true;
    testing::internal::CaptureStdout();
    run_player_events(w, PlayerEventCounters{1, 0, 0});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "frame 50: the player died (respawned)\n");
    // Teleports go with effects spent, two in all: the third extra life found none left, and the
    // lone death brings none.
    EXPECT_EQ(teleports, 2);
    // Both extra lives since the last check post their message, even the one that had no effect to
    // spend; the death posts nothing.
    EXPECT_EQ(messages_of(f.s.world), (std::vector<std::string>{"Log gamefx respawn", "Log gamefx respawn"}));

    grant_protection_all(f.s.world, f.player(), 60);
    const std::vector<int> protection = f.s.world.game_effects_of(f.player(), "PROTECTION_ALL");
    ASSERT_FALSE(protection.empty());
    EXPECT_EQ(f.s.world.component_text_or(protection.front(), "frames", ""), "60");
}

}  // namespace
}  // namespace kr
