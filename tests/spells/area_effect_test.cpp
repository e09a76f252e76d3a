// GameAreaEffectComponents: who is hit in the square, how often, the shooter's
// and the herd's exemptions, the kind's typed damage with its bleeding, the
// extra-hit records and the marks' life.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "beam_fixture.h"
#include "spells/area_effects.h"
#include "spells/projectile_kind.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"

namespace kr {
namespace {

using test::BeamFixture;

// Drives the area-effect step for one projectile twin and checks which creatures it hits and when.
// The fixture binds the twin to a read-back record, a test adds a GameAreaEffectComponent and
// creatures, and tick sets the frame and runs the step. Hits come out as events in extra_hits, as
// pending damage in the slot when a kind is registered, and as marks that remember the frame a
// component last hit an entity. Those marks live outside the fixture and are keyed by component
// id, so they have to be cleared before each new world.
constexpr int kSlot = 3;
// The record's d.w has to match this serial for the twin to act; the last test changes it to stop
// the effect.
constexpr uint32_t kSerial = 9;

struct AreaFixture : BeamFixture {
    ProjectileTwin* twin = nullptr;
    // Refers into the twin fixture's read-back array, so writing f changes what the next tick
    // reads.
    FProj& f = twins.read[kSlot];

    AreaFixture() {
        area_hit_marks().clear();  // component ids start anew in every fixture's world
        twin = &twins.bind(entity, kSlot, kSerial);
        f.d.x = 40;  // no kind registered
        f.b.x = 2;
    }
    // Returns the component id, which is also the key into area_hit_marks().
    int area(std::map<std::string, std::string> fields) {
        return world.add_component(entity, "GameAreaEffectComponent", std::move(fields));
    }
    void tick(int frame) {
        ctx.frame = frame;
        update_game_area_effects(ctx, *twin, record());
    }
};

// The first tick always hits, as no mark exists yet. "10 ticks" is read as 10, and a repeat needs
// more than 10 frames since the last hit, hence 0, 11, 22. Zero repeats on every frame; a missing,
// empty or negative length hits once.
TEST(AreaEffect, FrameLengthSetsHowOftenACreatureIsHit) {
    struct Case {
        const char* frame_length;  // null: missing
        std::vector<int> hit_frames;
    };
    std::vector<int> every;
    for (int frame = 0; frame <= 22; ++frame) every.push_back(frame);
    for (const Case& c :
         {Case{nullptr, {0}}, Case{"", {0}}, Case{"-1", {0}}, Case{"0", every}, Case{"10 ticks", {0, 11, 22}}}) {
        AreaFixture a;
        a.creature(1, 103, 48);
        std::map<std::string, std::string> fields{{"radius", "5"}};
        if (c.frame_length) fields["frame_length"] = c.frame_length;
        a.area(fields);
        std::vector<int> hits;
        for (int frame = 0; frame <= 22; ++frame) {
            a.tick(frame);
            if (!a.extra_hits.empty()) hits.push_back(frame);
            // Emptied after each tick, so that a nonempty list means a hit on this very frame.
            a.extra_hits.clear();
        }
        EXPECT_EQ(hits, c.hit_frames) << (c.frame_length ? c.frame_length : "missing");
    }
}

TEST(AreaEffect, TheSquareHoldsItsEdgesAndTheTag) {
    AreaFixture a;
    // About 7.07 from the centre, so a circle of radius 5 would miss it; the square reaches it.
    a.creature(0, 105.5, 45.5);              // the player on the corner
    a.creature(1, 105.6, 50.5);              // just outside
    a.creature(2, 100.5, 55.5, {"mortal"});  // lacks the default tag
    a.creature(4, 95.5, 50.5, {"hittable"});
    a.creature(5, 100.5, 50.5);
    // A freed slot is skipped even though its creature stands in the middle of the area.
    a.ents[5].st.w = ent_flag::freed;
    a.area({{"radius", "5"}});
    // Logging prints one line per hit in slot order, which shows the whole set of victims in a
    // single comparison.
    a.ctx.log = true;
    testing::internal::CaptureStdout();
    a.tick(7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "frame 7: area effect of twin " + std::to_string(a.entity) +
                                                          " on slot 0\n" + "frame 7: area effect of twin " +
                                                          std::to_string(a.entity) + " on slot 4\n");

    AreaFixture tagged;
    tagged.creature(2, 100.5, 55.5, {"mortal"});
    tagged.creature(4, 95.5, 50.5, {"hittable"});
    // The given tag replaces the default "hittable": now the mortal creature is hit and the
    // hittable one is not.
    tagged.area({{"radius", "5"}, {"collide_with_tag", "mortal"}});
    tagged.tick(0);
    ASSERT_EQ(tagged.extra_hits.size(), 1u);
    EXPECT_EQ(tagged.extra_hits[0].x, 2.0f);
}

// With 5 frames the shooter is spared at ages 0 to 4 and hit from 5 on. Zero gives no protection,
// while a negative or missing count protects it at every age tried.
TEST(AreaEffect, TheShooterIsSparedForItsFrames) {
    struct Case {
        const char* frames;  // collide_with_shooter_frames of the first ProjectileComponent; null: missing
        std::vector<int> hit_ages;
    };
    for (const Case& c : {Case{"5", {5, 6}}, Case{"0", {0, 1, 2, 3, 4, 5, 6}}, Case{"-1", {}}, Case{nullptr, {}}}) {
        AreaFixture a;
        const int shooter = a.creature(1, 101, 51);
        std::map<std::string, std::string> first{{"mWhoShot", "5"}};
        if (c.frames) first["collide_with_shooter_frames"] = c.frames;
        a.world.add_component(a.entity, "ProjectileComponent", first);
        // The two components are read differently: the frame count comes from the first, the
        // shooter's id from this second one.
        a.world.add_component(a.entity, "ProjectileComponent",
                              {{"collide_with_shooter_frames", ""}, {"mWhoShot", std::to_string(shooter)}});
        // A frame_length of 0 lets the area hit on each tick, so a gap in the hits can come only
        // from the shooter's exemption.
        a.area({{"radius", "3"}, {"frame_length", "0"}});
        std::vector<int> hits;
        for (int age = 0; age <= 6; ++age) {
            a.f.c.z = float(age);
            a.tick(age);
            if (!a.extra_hits.empty()) hits.push_back(age);
            a.extra_hits.clear();
        }
        EXPECT_EQ(hits, c.hit_ages) << (c.frames ? c.frames : "missing");
    }
}

TEST(AreaEffect, TheShootersHerdIsSparedWithoutFriendlyFire) {
    struct Case {
        float shooter_lane;         // e.z
        const char* friendly_fire;  // of the ProjectileComponent; null: none
        bool kind_friendly;         // the registered kind's friendly_fire
        std::vector<float> hit_slots;
    };
    // The component's friendly_fire wins over the kind's when present: "0" spares the herd
    // although the kind allows hitting it. When absent, the kind decides.
    const Case cases[] = {
        {2, nullptr, false, {2}},  // slot 1 has the shooter's herd (ex8.y = e.w + 1)
        {2, "1", false, {1, 2}},  {2, nullptr, true, {1, 2}},
        {2, "0", true, {2}},      {0, nullptr, false, {1, 2}},  // nobody shot it
    };
    for (const Case& c : cases) {
        AreaFixture a;
        ProjectileKind kind;
        kind.friendly_fire = c.kind_friendly;
        a.f.d.x = a.twins.system.types().register_type(kind);
        a.f.e.z = c.shooter_lane;
        a.f.e.w = 4;
        a.creature(1, 101, 51);
        a.creature(2, 99, 50);
        a.ents[1].ex8.y = 5;
        // Equal to e.w itself, not e.w + 1, so this creature is of another herd and is hit in each
        // case.
        a.ents[2].ex8.y = 4;
        // No entity is named as the shooter, which keeps the exemption by entity out of this test.
        std::map<std::string, std::string> projectile{{"mWhoShot", "0"}};
        if (c.friendly_fire) projectile["friendly_fire"] = c.friendly_fire;
        a.world.add_component(a.entity, "ProjectileComponent", projectile);
        a.area({{"radius", "3"}});
        a.tick(0);
        std::vector<float> slots;
        for (const ProjectileEvent& e : a.extra_hits) slots.push_back(e.x);
        EXPECT_EQ(slots, c.hit_slots) << c.shooter_lane << " " << (c.friendly_fire ? c.friendly_fire : "-");
    }
}

// The total is 556 from the bled parts plus 81 for healing, 637 points, so x.x ends at 637000. The
// slot is uploaded once, however many parts there are.
TEST(AreaEffect, AKindAddsItsTypedDamageAndBleedsInTypeOrder) {
    AreaFixture a;
    ProjectileKind kind;
    // Every type gets its own amount, index plus one, so a multiplier paired with the wrong type
    // shows up in the parts.
    for (size_t t = 0; t < kind.damage_by_type.size(); ++t) kind.damage_by_type[t] = float(t + 1);
    a.f.d.x = a.twins.system.types().register_type(kind);
    a.f.e.z = 6;
    a.creature(1, 101, 51);
    EntityState& e = a.ents[1];
    e.ex9 = {3, 0.5f, 2, 4};  // projectile, explosion, fire, melee
    e.ex12 = {5, 6, 7, 8};    // electricity, drill, slice, ice
    e.ex13 = {9, 1, 10, 11};  // healing, physics hit, radioactive, poison
    e.ex14 = {1, 12, 13, 0};  // overeating, curse, holy
    std::vector<float> bled;
    a.ctx.bleed_for_projectile_damage = [&](int slot, const EntityState& ent, const FProj& f, const ProjectileKind& k,
                                            float damage) {
        EXPECT_EQ(slot, 1);
        EXPECT_EQ(&ent, &e);
        EXPECT_EQ(&f, &a.f);
        // The registry hands back the very object that was registered, so a kind must stay alive
        // while the twin ticks.
        EXPECT_EQ(&k, &kind);
        bled.push_back(damage);
    };
    a.area({{"radius", "3"}});
    a.tick(0);
    // b.x x ex9.x, then electricity, explosion, fire, melee, drill, slice, ice, radioactive, poison, curse, holy.
    const std::vector<float> parts{6,     2 * 5, 12 * 0.5f, 3 * 2,  1 * 4,   6 * 6,
                                   5 * 7, 4 * 8, 7 * 10,    8 * 11, 10 * 12, 11 * 13};
    EXPECT_EQ(bled, parts);
    float total = 9 * 9;  // healing: in the amount, never bled
    for (float p : parts) total += p;
    EXPECT_EQ(e.x.x, int32_t(total * 1000));
    EXPECT_EQ(a.ent_writes, (std::vector<uint32_t>{1}));
    ASSERT_EQ(a.extra_hits.size(), 1u);
    // The event holds the slot in x and the kind's index plus one in w.
    const ProjectileEvent hit = a.extra_hits[0];
    EXPECT_EQ(std::vector<float>({hit.x, hit.y, hit.z, hit.w}), std::vector<float>({1, 6, -1, float(a.f.d.x + 1)}));
}

TEST(AreaEffect, WithoutAKindItStillMarksAndQueuesTheHit) {
    AreaFixture a;
    a.creature(1, 101, 51);
    bool bled = false;
    a.ctx.bleed_for_projectile_damage = [&](int, const EntityState&, const FProj&, const ProjectileKind&, float) {
        bled = true;
    };
    // Without a frame_length the creature is hit once, so the tick at frame 5 adds no event and
    // leaves the mark at 4.
    const int component = a.area({{"radius", "3"}});
    a.tick(4);
    a.tick(5);
    EXPECT_FALSE(bled);
    EXPECT_EQ(a.ents[1].x.x, 0);
    EXPECT_TRUE(a.ent_writes.empty());
    ASSERT_EQ(a.extra_hits.size(), 1u);
    // The fixture's unregistered index 40, plus one.
    EXPECT_EQ(a.extra_hits[0].w, 41.0f);
    EXPECT_EQ(area_hit_marks().at(component).last_hit.at(a.slot_entities[1]), 4);
}

TEST(AreaEffect, AnotherSerialStopsItAndAFinishedTwinLeavesNoMarks) {
    AreaFixture a;
    a.creature(1, 101, 51);
    const int component = a.area({{"radius", "3"}});
    // A tick under a foreign serial must not leave a mark either; a mark would block the single
    // hit expected at frame 1.
    a.f.d.w = int32_t(kSerial + 1);
    a.tick(0);
    EXPECT_TRUE(a.extra_hits.empty());
    a.f.d.w = int32_t(kSerial);
    a.tick(1);
    EXPECT_EQ(a.extra_hits.size(), 1u);
    EXPECT_EQ(area_hit_marks().count(component), 1u);
    // Marks are dropped when remove_finished takes the twin out, so the flag has to be set before
    // that call.
    a.twin->finished = true;
    a.twins.twins.remove_finished();
    EXPECT_EQ(area_hit_marks().count(component), 0u);
}

}  // namespace
}  // namespace kr
