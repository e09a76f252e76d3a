// AreaDamageComponents: the period, the box and circle, the victims' tag,
// damage model and herd, multipliers, host hit points, bleeding, the curse
// loop, and the engine core's pass over entities that are not twins.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "beam_fixture.h"
#include "behaviours/slot_damage.h"
#include "data/wak.h"
#include "entities/script_damage_hook.h"
#include "lua/genome_relations.h"
#include "spells/area_damage.h"

namespace kr {
namespace {

using test::BeamFixture;

// Runs the area-damage step on a small world with eight entity slots and checks which slots were
// hurt and by how much. A test places victims around the carrier entity at (100.5, 50.5), attaches
// an AreaDamageComponent to it, sets the frame and ticks. The result is read from the slot's x.x,
// pending damage in thousandths, so 10 points show as 10000. Bleeding, host hit points and audio
// loops come back through callbacks that append to one list, so their order can be checked too.
// The context points into the fixture itself, which must therefore stay where it was built.
struct DamageFixture : BeamFixture {
    AreaDamageContext area;
    int frame = 0;
    uint32_t slots = 8;
    std::vector<std::string> calls;  // bleeding, host hit points and audio loops, in order

    DamageFixture() {
        area.world = &world;
        area.frame = &frame;
        area.entity_slots = &slots;
        area.ents = ents;
        area.slot_entities = &slot_entities;
        // Pins the upload to the four bytes of the pending-damage lane, so the step cannot
        // overwrite the rest of a slot's state.
        area.upload = [this](int slot, size_t offset, size_t size) {
            EXPECT_EQ(offset, ent_offset::x + ent_offset::lx);
            EXPECT_EQ(size, 4u);
            ent_writes.push_back(uint32_t(slot));
        };
        area.damage_multiplier_of = [](const EntityState& e, const std::string& type) {
            return damage_multiplier_of(e, type);
        };
        // std::to_string prints six decimals, so 3 points of damage on slot 1 are recorded as "hp
        // 1 3.000000".
        area.subtract_slot_hp = [this](int slot, double amount) {
            calls.push_back("hp " + std::to_string(slot) + " " + std::to_string(amount));
        };
        // Blood has to start at the victim's own position with no direction and unscaled; with
        // that pinned here, the tests compare just slot and damage.
        area.bleed_on_damage = [this](int slot, float damage, float x, float y, float dx, float dy, int bleed,
                                      float count_scale, float speed_scale) {
            EXPECT_EQ(x, ents[size_t(slot)].a.x);
            EXPECT_EQ(y, ents[size_t(slot)].a.y);
            EXPECT_EQ(dx, 0.0f);
            EXPECT_EQ(dy, 0.0f);
            EXPECT_EQ(bleed, 1);
            EXPECT_EQ(count_scale, 1.0f);
            EXPECT_EQ(speed_scale, 1.0f);
            calls.push_back("bleed " + std::to_string(slot) + " " + std::to_string(damage));
        };
        area.update_audio_loop = [this](int component, double a, double b) {
            EXPECT_EQ(a, 1);
            EXPECT_EQ(b, 1);
            calls.push_back("loop " + std::to_string(component));
        };
    }
    // A mortal creature with a damage model.
    int victim(size_t slot, double x, double y) {
        const int id = creature(slot, x, y);
        world.add_component(id, "DamageModelComponent", {});
        return id;
    }
    void area_damage(std::map<std::string, std::string> fields) {
        world.add_component(entity, "AreaDamageComponent", std::move(fields));
    }
    void tick() { tick_of(entity); }
    // The lookup result is dereferenced, so the id must name an entity that exists.
    void tick_of(int id) { update_area_damage(area, id, *world.find_entity(id)); }
    std::vector<size_t> hurt_slots() const {
        std::vector<size_t> out;
        // Nonzero rather than positive: a slot whose pending damage went negative is listed as
        // well.
        for (size_t s = 0; s < ents.size(); ++s)
            if (ents[s].x.x != 0) out.push_back(s);
        return out;
    }
};

// A period of "3.7" is cut to 3 and hits on frames 0, 3 and 6, the multiples of 3. Missing, empty,
// zero, negative and "1.9" periods all come down to a hit on every frame.
TEST(AreaDamage, ThePeriodIsTheTruncatedNumberAndTheCounterDecides) {
    struct Case {
        const char* every;  // null: missing
        std::vector<int> frames;
    };
    const std::vector<int> all{0, 1, 2, 3, 4, 5, 6};
    for (const Case& c : {Case{nullptr, all}, Case{"", all}, Case{"0", all}, Case{"1", all}, Case{"1.9", all},
                          Case{"-4", all}, Case{"3", {0, 3, 6}}, Case{"3.7", {0, 3, 6}}}) {
        DamageFixture d;
        d.victim(1, 100.5, 50.5);
        std::map<std::string, std::string> fields{{"damage_per_frame", "1"}};
        if (c.every) fields["update_every_n_frame"] = c.every;
        d.area_damage(fields);
        std::vector<int> hit_frames;
        // The context holds a pointer to d.frame, so advancing the loop variable is what moves the
        // step's clock.
        for (d.frame = 0; d.frame <= 6; ++d.frame) {
            // Pending damage adds up over the ticks and is never reset here, so a hit shows as a
            // change from the value before the tick.
            const int32_t before = d.ents[1].x.x;
            d.tick();
            if (d.ents[1].x.x != before) hit_frames.push_back(d.frame);
        }
        EXPECT_EQ(hit_frames, c.frames) << (c.every ? c.every : "missing");
    }
}

TEST(AreaDamage, TheBoxHoldsItsEdgesAndTheCircleSparesItsRim) {
    struct Case {
        std::map<std::string, std::string> fields;
        std::vector<size_t> hurt;
    };
    // Bounds are relative to the entity: around (100.5, 50.5) this box spans x 90.5 to 110.5 and y
    // 44.5 to 56.5. These coordinates are exact in binary floating point, so the edge cases do not
    // hang on rounding.
    const std::map<std::string, std::string> box{
        {"aabb_min.x", "-10"}, {"aabb_max.x", "10"}, {"aabb_min.y", "-6"}, {"aabb_max.y", "6"}};
    // The circle narrows the box instead of replacing it. Slot 2 at distance 4 stays in, slot 3 at
    // exactly 5 drops out although the box holds it.
    std::map<std::string, std::string> circle = box;
    circle["circle_radius"] = "5";
    const Case cases[] = {
        {{}, {1}},               // all zeros: only the slot on the entity's position
        {box, {1, 2, 3, 4, 5}},  // edges included
        {circle, {1, 2}},        // the rim at distance 5 is outside
    };
    for (const Case& c : cases) {
        DamageFixture d;
        d.victim(1, 100.5, 50.5);
        d.victim(2, 104.5, 50.5);
        d.victim(3, 105.5, 50.5);  // distance 5 from the centre
        d.victim(4, 110.5, 56.5);  // the box's corner
        d.victim(5, 90.5, 44.5);
        d.victim(6, 110.75, 50.5);  // past the edge
        d.area_damage(c.fields);
        d.tick();
        EXPECT_EQ(d.hurt_slots(), c.hurt) << c.fields.size();
    }
}

// Every creature stands on the entity's own position, so reach cannot be the reason that one is
// left out; each slot from 1 on changes one condition.
TEST(AreaDamage, VictimsNeedAnIdTheTagAndADamageModel) {
    DamageFixture d;
    // Slot 0 has no entry in slot_entities; its entity is found through world.player.
    d.victim(0, 100.5, 50.5);    // the player
    d.creature(1, 100.5, 50.5);  // no damage model
    const int disabled = d.creature(2, 100.5, 50.5);
    // A disabled damage model still makes a victim: slot 2 is expected among the hurt.
    d.world.add_component(disabled, "DamageModelComponent", {{"_enabled", "0"}});
    d.victim(3, 100.5, 50.5);
    d.world.remove_tag(d.slot_entities[3], "mortal");
    d.victim(4, 100.5, 50.5);
    d.slot_entities[4] = 0;
    d.victim(5, 100.5, 50.5);
    d.ents[5].st.x = int32_t(EntityKind::body);
    d.area_damage({});
    d.tick();
    EXPECT_EQ(d.hurt_slots(), (std::vector<size_t>{0, 2}));
    EXPECT_EQ(d.ents[0].x.x, 10000);  // damage_per_frame 10, DAMAGE_PHYSICS_HIT multiplier 1
}

TEST(AreaDamage, TheAreasHerdIsSparedAndWithoutAGenomeAllAreHurt) {
    // The row order gives the herd ids, player 0 and robot 1. The slots store the id plus one,
    // hence the 2 for a robot below.
    genome_relations().read_csv("herd,player,robot\nplayer,100,0\nrobot,0,100\n");
    ASSERT_EQ(herd_id_from_name("robot"), 1);
    for (const char* herd : std::vector<const char*>{"robot", "", "nobody", nullptr}) {
        DamageFixture d;
        d.victim(1, 100.5, 50.5);
        d.victim(2, 100.5, 50.5);
        d.ents[1].ex8.y = 2;  // robot + 1
        d.ents[2].ex8.y = 1;  // player + 1: a record holding the herd id itself is no robot
        d.creature(3, 100.5, 50.5);
        // Replaces the creature's own entity with the carrier, which then needs the tag and a
        // damage model to qualify as a victim. As a robot it is spared along with slot 1 when the
        // area's herd is robot.
        d.slot_entities[3] = d.entity;  // the carrier stands in its own area
        d.world.add_component(d.entity, "DamageModelComponent", {});
        d.world.add_tag(d.entity, "mortal");
        d.ents[3].ex8.y = 2;
        if (herd) {
            d.world.add_component(d.entity, "GenomeDataComponent", {{"herd_id", "player"}});
            // The later genome decides even though it is disabled. With "robot" the player's herd
            // in slot 2 is hurt, and an empty or unknown herd does not fall back to the first
            // component's "player".
            d.world.add_component(d.entity, "GenomeDataComponent", {{"herd_id", herd}, {"_enabled", "0"}});
        }
        d.area_damage({});
        d.tick();
        const bool robots = herd && std::string(herd) == "robot";
        const std::vector<size_t> hurt = robots ? std::vector<size_t>{2} : std::vector<size_t>{1, 2, 3};
        EXPECT_EQ(d.hurt_slots(), hurt) << (herd ? herd : "no genome");
    }
}

TEST(AreaDamage, MultipliersHealingBleedingAndTheCurseLoop) {
    struct Case {
        const char* type;
        const char* damage;
        int32_t pending;  // x.x after the tick
        std::vector<std::string> calls;
    };
    // Pending damage is amount times multiplier times 1000, so fire gives 2 x 3 x 1000 = 6000.
    // Healing bleeds with a negative amount whichever sign the damage has, and the curse loop
    // sounds for positive damage but not for negative.
    const Case cases[] = {
        {"DAMAGE_FIRE", "2", 6000, {"bleed 1 6.000000"}},      // fire multiplier 3
        {"DAMAGE_HEALING", "2", 1000, {"bleed 1 -1.000000"}},  // healing multiplier 0.5
        {"DAMAGE_HEALING", "-2", -1000, {"bleed 1 -1.000000"}},
        {"DAMAGE_CURSE", "2", 8000, {"bleed 1 8.000000", "loop LOOP"}},  // curse multiplier 4
        {"DAMAGE_CURSE", "-2", -8000, {"bleed 1 -8.000000"}},
        {"DAMAGE_SOMETHING", "2", 2000, {"bleed 1 2.000000"}},  // unknown: 1
    };
    for (const Case& c : cases) {
        DamageFixture d;
        const int victim = d.victim(1, 100.5, 50.5);
        // One distinct multiplier for each type under test, fire, healing and curse, so reading
        // the wrong lane would change the result.
        d.ents[1].ex9.z = 3;
        d.ents[1].ex13.x = 0.5f;
        d.ents[1].ex14.y = 4;
        const int loop = d.world.add_component(victim, "AudioLoopComponent", {{"_tags", "sound_damage_curse"}});
        // Neither this disabled loop nor the untagged one after it may be updated; the expected
        // list has a single loop call.
        d.world.add_component(victim, "AudioLoopComponent", {{"_tags", "sound_damage_curse"}, {"_enabled", "0"}});
        d.world.add_component(victim, "AudioLoopComponent", {});
        d.area_damage({{"damage_type", c.type}, {"damage_per_frame", c.damage}});
        d.tick();
        std::vector<std::string> expected = c.calls;
        // The loop's component id is known only once the world is built, so the table holds a
        // placeholder that is filled in here.
        for (std::string& call : expected)
            if (call == "loop LOOP") call = "loop " + std::to_string(loop);
        EXPECT_EQ(d.ents[1].x.x, c.pending) << c.type << " " << c.damage;
        EXPECT_EQ(d.calls, expected) << c.type << " " << c.damage;
    }
}

// With the host_hp bit set, 1.5 x 2 = 3 points go to subtract_slot_hp instead of x.x, and nothing
// is uploaded. Bleeding is reported before the subtraction.
TEST(AreaDamage, HostHitPointsAreSubtractedInstead) {
    DamageFixture d;
    d.victim(1, 100.5, 50.5);
    d.ents[1].ex8.x = ent_state_bit::host_hp;
    d.ents[1].ex13.y = 2;  // physics hit
    d.area_damage({{"damage_per_frame", "1.5"}});
    d.tick();
    EXPECT_EQ(d.ents[1].x.x, 0);
    EXPECT_TRUE(d.ent_writes.empty());
    EXPECT_EQ(d.calls, (std::vector<std::string>{"bleed 1 3.000000", "hp 1 3.000000"}));
}

// The damages 1, 2, 4 and 8 are powers of two, so the sum tells which fields acted: 2000 means
// just the one at distance 1024. A twin let through would make it 3000.
TEST(AreaDamage, TheTickPassLeavesTwinsAndFarEntitiesOut) {
    DamageFixture d;
    d.victim(1, 100.5, 50.5);
    d.area_damage({{"aabb_min.x", "-3000"}, {"aabb_max.x", "3000"}, {"damage_per_frame", "1"}});  // a twin
    d.twins.bind(d.entity, 3, 9);
    // The boxes are wide enough to cover the victim from each position, so distance alone can
    // exclude a field. Their y bounds are left out and count as zero, which is why y must equal
    // the victim's 50.5.
    const auto field = [&](double x, const char* damage) {
        const int id = d.world.create_entity("field");
        d.world.find_entity(id)->x = x;
        d.world.find_entity(id)->y = 50.5;
        d.world.add_component(id, "AreaDamageComponent",
                              {{"aabb_min.x", "-3000"}, {"aabb_max.x", "3000"}, {"damage_per_frame", damage}});
        return id;
    };
    field(100.5 + 1024, "2");    // at the reach's edge
    field(100.5 + 1024.5, "4");  // beyond it
    const int dead = field(100.5, "8");
    d.world.kill_entity(dead);
    update_area_damage_of_entities(d.area, d.twins.twins, 100.5, 50.5);
    EXPECT_EQ(d.ents[1].x.x, 2000);
}

// The demo game's acid pool, spawned from the packed archive, hurts a mortal creature in its basin every fifth tick.
TEST(AreaDamage, TheDemoAcidPoolHurtsWhoWadesIn) {
    // Declared before the fixture so that it is destroyed after it; the world keeps its address.
    Wak wak{std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"};
    DamageFixture d;
    d.world.wak = &wak;
    d.world.defs.wak = &wak;
    const int pool = d.world.spawn_from_xml("data/entities/props/kr_acid_pool.xml", 200, 80, 0, false, nullptr);
    ASSERT_NE(pool, 0);
    d.victim(1, 210, 77);
    d.victim(2, 200, 81);  // below the basin's surface line
    d.ents[1].ex13.w = 2;  // poison
    // Starts at 1 because frame 0 is also a multiple of five and would add a third hit. Frames 5
    // and 10 give two hits of 40, which is 0.02 damage x poison multiplier 2 x 1000.
    for (d.frame = 1; d.frame <= 10; ++d.frame) d.tick_of(pool);
    EXPECT_EQ(d.ents[1].x.x, 2 * 40);
    EXPECT_EQ(d.ents[2].x.x, 0);
}

}  // namespace
}  // namespace kr
