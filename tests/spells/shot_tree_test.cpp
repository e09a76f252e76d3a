/*
 * Runs short Lua casts through a test wand and checks the tree of shots they leave behind. A shot
 * holds projectiles and registered fields, a projectile holds triggers, and each trigger owns a
 * payload that is again a shot. Begin and End calls move the point where new entries and fields
 * land, so the order of calls in the Lua text decides the shape of the tree. The last case builds
 * such a tree by hand to check the counting alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "gun_test_support.h"

namespace kr::test {
namespace {

// Fires a wand of the small test game whose cast runs the Lua text.
ShotResult cast(GunFixture& f, const std::string& code) {
    // The Lua function has to exist before the wand fires, as firing is what calls it. The checks
    // are EXPECT and not ASSERT because a fatal assertion cannot be used in a function that
    // returns a value.
    ShotResult r;
    f.lua("function cast() " + code + " end");
    EXPECT_TRUE(f.gun.equip(f.make_wand({})));
    EXPECT_TRUE(f.gun.fire(0, r));
    EXPECT_EQ(r.error, "");
    return r;
}

TEST(ShotTree, TimerPayload) {
    GunFixture f;
    const ShotResult r =
        cast(f,
             "BeginProjectile('a.xml') BeginTriggerTimer(30.9) BeginProjectile('b.xml') EndProjectile()"
             " EndTrigger() EndProjectile()");
    ASSERT_EQ(r.shot.projectiles.size(), 1u);
    const ShotProjectile& a = r.shot.projectiles[0];
    EXPECT_EQ(a.file, "a.xml");
    EXPECT_EQ(a.kind_key, "");
    ASSERT_EQ(a.triggers.size(), 1u);
    EXPECT_EQ(a.triggers[0].kind, 1);
    // Frames are whole numbers and the fraction is cut, not rounded: 30.9 gives 30.
    EXPECT_EQ(a.triggers[0].frames, 30);
    ASSERT_EQ(a.triggers[0].payload->projectiles.size(), 1u);
    EXPECT_EQ(a.triggers[0].payload->projectiles[0].file, "b.xml");
    // The count includes payloads: a in the root and b behind its timer.
    EXPECT_EQ(count_shot_projectiles(r.shot), 2);
}

TEST(ShotTree, StacksNeverUnderflowAndOnlyOpenEntriesTakeTriggers) {
    GunFixture f;
    // Too many EndTrigger calls leave the root open; a death trigger without
    // an open entry opens nothing, so the registration lands in the root.
    const ShotResult r = cast(f,
                              "EndProjectile() BeginTriggerDeath() BeginProjectile('a.xml') BeginTriggerHitWorld()"
                              " EndTrigger() EndTrigger() EndTrigger() EndProjectile() EndProjectile()"
                              " BeginTriggerDeath() RegisterGunAction(7) BeginProjectile('b.xml')");
    // The surplus EndProjectile calls are ignored, so b still lands in the root next to a. Neither
    // death trigger found an open entry, which leaves a with only its hit trigger and b with none.
    ASSERT_EQ(r.shot.projectiles.size(), 2u);
    EXPECT_EQ(r.shot.projectiles[1].file, "b.xml");
    EXPECT_TRUE(r.shot.projectiles[1].triggers.empty());
    ASSERT_EQ(r.shot.projectiles[0].triggers.size(), 1u);
    EXPECT_EQ(r.shot.projectiles[0].triggers[0].kind, 2);
    EXPECT_EQ(r.shot.projectiles[0].triggers[0].frames, 0);
    // Had the second death trigger opened a payload, the 7 would have gone there and the root
    // would give the fallback 0.
    EXPECT_EQ(r.shot.number("fire_rate_wait", 0), 7);
    // The entry left open at the end of the cast stays in the shot.
    EXPECT_EQ(count_shot_projectiles(r.shot), 2);
}

TEST(ShotTree, EntriesOpenedSideBySideKeepTheirTriggers) {
    GunFixture f;
    // The second entry grows the root's list while the first is still open;
    // the first then takes a trigger of its own.
    std::string code = "BeginProjectile('a.xml')";
    // Forty more entries make a vector move its elements, so a pointer to the first entry taken
    // before the loop would no longer be valid when the timer is added.
    for (int i = 0; i < 40; ++i) code += " BeginProjectile('b.xml') BeginTriggerDeath() EndTrigger() EndProjectile()";
    code +=
        " BeginTriggerTimer(4) BeginProjectile('c.xml') BeginProjectile('d.xml') BeginTriggerHitWorld()"
        " BeginProjectile('e.xml')";
    const ShotResult r = cast(f, code);
    ASSERT_EQ(r.shot.projectiles.size(), 41u);
    const ShotProjectile& a = r.shot.projectiles[0];
    // The timer opens after all the b entries are closed, so it must go to the first entry, the
    // only one still open.
    ASSERT_EQ(a.triggers.size(), 1u);
    EXPECT_EQ(a.triggers[0].kind, 1);
    const Shot& timer = *a.triggers[0].payload;
    // Beginning d while c is still open makes them neighbours in the same payload, not parent and
    // child. The hit trigger then belongs to d, the entry opened last, and c stays without one.
    ASSERT_EQ(timer.projectiles.size(), 2u);
    EXPECT_TRUE(timer.projectiles[0].triggers.empty());
    ASSERT_EQ(timer.projectiles[1].triggers.size(), 1u);
    EXPECT_EQ(timer.projectiles[1].triggers[0].payload->projectiles[0].file, "e.xml");
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(r.shot.projectiles[size_t(i)].triggers.size(), 1u);
    // The root's 41, c and d behind the timer, e behind the hit.
    EXPECT_EQ(count_shot_projectiles(r.shot), 44);
}

TEST(ShotTree, RegisteredCastState) {
    GunFixture f;
    // Fields: fire_rate_wait, speed_multiplier, friendly_fire, material.
    const ShotResult r = cast(f,
                              "RegisterGunAction(3, 2.5, true, 'sand') RegisterGunAction(4, nil)"
                              " BeginProjectile('a.xml') BeginTriggerTimer(1)"
                              " RegisterGunAction(1, {}, false, 'water', 'extra', 'more') EndTrigger()"
                              " RegisterGunAction(5, '1.5')");
    // Later calls overwrite field by field: fire_rate_wait goes 3, 4, 5, while arguments left out
    // or nil keep the earlier value, so friendly_fire and material survive from the first call.
    EXPECT_EQ(r.shot.number("fire_rate_wait", -1), 5);
    // A field is either a number or a text. The text '1.5' replaces the number 2.5 and is not
    // converted, so number() falls back to -1 and the two maps together hold four entries.
    EXPECT_EQ(r.shot.number("speed_multiplier", -1), -1);
    EXPECT_EQ(r.shot.text("speed_multiplier"), "1.5");
    EXPECT_EQ(r.shot.number("friendly_fire", -1), 1);
    EXPECT_EQ(r.shot.text("material"), "sand");
    EXPECT_EQ(r.shot.numbers.size() + r.shot.texts.size(), 4u);

    // The payload starts empty and inherits nothing from the root. The table given for
    // speed_multiplier is skipped, so the fallback appears and not 2.5, and the two arguments
    // beyond the known fields are dropped. EndTrigger sends the next registration back to the
    // root, though a.xml is still open.
    const Shot& payload = *r.shot.projectiles[0].triggers[0].payload;
    EXPECT_EQ(payload.number("fire_rate_wait", -1), 1);
    EXPECT_EQ(payload.number("speed_multiplier", -1), -1);
    EXPECT_EQ(payload.number("friendly_fire", -1), 0);
    EXPECT_EQ(payload.text("material"), "water");
    EXPECT_EQ(payload.text("unregistered"), "");
    EXPECT_EQ(payload.numbers.size() + payload.texts.size(), 3u);
}

TEST(ShotTree, FieldListedTwiceTakesTheLaterPosition) {
    auto files = small_gun_files();
    // The parameter names of ConfigGunActionInfo_ReadToLua decide which field each argument
    // position fills. Here spread is both first and third, and the file must be replaced before
    // the fixture is built from it.
    files["data/scripts/gun/gunaction_generated.lua"] =
        "function ConfigGunActionInfo_ReadToLua(spread, material, spread) end\n"
        "function ConfigGunActionInfo_Init(s) end\n"
        "function ConfigGun_Init(g) g.actions_per_round = 1 end\n";
    GunFixture f(files);
    const ShotResult r = cast(f,
                              "RegisterGunAction(1, 'sand', 'wide') BeginProjectile('a.xml') BeginTriggerTimer(1)"
                              " RegisterGunAction('narrow', 2, nil) EndTrigger()");
    // Position one stores the number 1, then position three stores the text 'wide' and must also
    // remove the number, or the field would exist in both maps.
    EXPECT_EQ(r.shot.text("spread"), "wide");
    EXPECT_EQ(r.shot.numbers.count("spread"), 0u);
    EXPECT_EQ(r.shot.text("material"), "sand");

    // A value left out keeps the one of the earlier position.
    const Shot& payload = *r.shot.projectiles[0].triggers[0].payload;
    EXPECT_EQ(payload.text("spread"), "narrow");
    EXPECT_EQ(payload.number("material", -1), 2);
    EXPECT_EQ(payload.numbers.size() + payload.texts.size(), 2u);
}

TEST(ShotTree, CountsEveryDepth) {
    Shot root;
    EXPECT_EQ(count_shot_projectiles(root), 0);
    Shot* open = &root;
    for (int depth = 0; depth < 5; ++depth) {
        // The list gets its final size before a reference into it is taken, since resizing it
        // later could leave p dangling.
        open->projectiles.resize(2);
        ShotProjectile& p = open->projectiles[0];
        p.triggers.push_back({3, 0, std::make_unique<Shot>()});
        p.triggers.push_back({1, 5, std::make_unique<Shot>()});
        p.triggers[1].payload->projectiles.resize(1);
        // The next level goes into the first trigger's payload. The pointer stays valid because
        // the payload lives on the heap, owned by the trigger.
        open = p.triggers[0].payload.get();
    }
    // Each level adds two projectiles plus one behind the second trigger, and the payload opened
    // last stays empty: 5 * 3 = 15.
    EXPECT_EQ(count_shot_projectiles(root), 5 * 3);
}

}  // namespace
}  // namespace kr::test
