// Polymorph effects on creatures and on the player: the target chosen, refusals, the hidden creature and its
// return, the sweep, the player's body in slot 0 and the way back. The polymorph lists are the process's
// own, so these run in the program of the random target.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "behaviours/polymorph.h"
#include "entities/display_text.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entity_test_support.h"
#include "gpu_slots_fixture.h"
#include "lua/lua_host.h"

namespace kr {
namespace {

using test::record_of_kind;

// Checks that a polymorph leaves the entity world and the slot records in agreement. Tests hang an
// effect on a child entity, run the update pass or call polymorph_entity directly, then follow the
// effect's component to the body it moved under. What has to survive between calls, such as the
// hidden creatures and the player's body, sits in PolymorphState, so ending, sweeping and checking
// only work after a polymorph made with the same state. The Lua lists outlive a test, so the test
// that draws from them sets them first.
const std::string kAnimals = "data/entities/animals/";

// The hp of 3 is what later shows up as the player's maximum of 3 and as 3000 in slot 0; the extra
// components decide whether a body gets controls and fog.
std::string creature_file(const std::string& extra = "") {
    return "<Entity><DamageModelComponent hp=\"3\" max_hp=\"3\" />" + extra + "</Entity>";
}

// The files differ on purpose: sheep_bat has an AI and a camera bound, sheep_fly has neither, and
// no humanoid is present, so a polymorph into one cannot spawn.
std::unique_ptr<Wak> polymorph_archive() {
    return test::make_archive({
        {kAnimals + "sheep.xml", creature_file("<AnimalAIComponent />")},
        {kAnimals + "sheep_fly.xml", creature_file()},
        {kAnimals + "sheep_bat.xml", creature_file("<AnimalAIComponent /><CameraBoundComponent />")},
        {kAnimals + "kr_slime.xml", creature_file()},
        {kAnimals + "nibbana.xml", creature_file()},
        {"data/entities/misc/effect_protection_all.xml",
         "<Entity><GameEffectComponent effect=\"PROTECTION_ALL\" frames=\"-1\" /></Entity>"},
    });
}

// Members are built in declaration order, and later ones use earlier ones: the slots fixture reads
// the archive, and the target points at the slots, the state, the generator and max_hp. Moving
// target above them would hand it objects not yet constructed.
struct PolymorphEffects : testing::Test {
    std::unique_ptr<Wak> wak = polymorph_archive();
    test::SlotsFixture fx{wak.get()};
    EntityRuntime& world = fx.world;
    PolymorphState state;
    std::mt19937 shared{99};
    float max_hp = 0;
    PolymorphTarget target{fx.slots, state, wak.get(), &shared, &max_hp, false};
    int player = 0;

    PolymorphEffects() {
        // Spawned entities get the next slot; slot 0 is the player's.
        world.callbacks.on_entity_spawned = [this](int entity) {
            EntityState e = record_of_kind(EntityKind::walker);
            e.hp.x = 3;
            const int slot = fx.add(e);
            // The link is made both ways, entity to slot and slot to entity. Without it a new body
            // has no slot, which is the refusal tested further down.
            world.find_entity(entity)->gpu_slot = slot;
            fx.slot_entities[size_t(slot)] = entity;
        };
        // The distinct values let a test tell which fields of slot 0 were carried over, which were
        // cleared and which came from the body.
        EntityState p = record_of_kind(EntityKind::player, 50, 60);
        p.a.z = 1.5f;
        p.st.y = 7;
        p.x = {11, 12, 13, 14};
        p.ex2 = {0.5f, 0.25f, 9, 9};
        p.hp.x = 4;
        // Has to be the first entity added, since that is what gives the player slot 0.
        player = fx.add_entity(p);
        world.set_player(player);
        // The fractional maximum shows two things: the body stores it cut to 12, while the way
        // back restores the full 12.7.
        world.add_component(player, "DamageModelComponent", {{"hp", "4"}, {"max_hp", "12.7"}});
        fx.g.entInst.buf = reinterpret_cast<VkBuffer>(uintptr_t{2});  // never used: batched writes check the range
        fx.g.entInst.size = 1 << 20;
    }
    // Builds the record and the world entity by hand instead of loading a file, so the file name
    // is set here; body_file then tells an unchanged slime from a new body.
    int creature(float x, float y) {
        const int id = fx.add_entity(record_of_kind(EntityKind::walker, x, y));
        world.find_entity(id)->filename = kAnimals + "kr_slime.xml";
        world.add_component(id, "DamageModelComponent", {{"hp", "3"}});
        return id;
    }
    // A child effect entity carrying one polymorph effect; the component's id.
    int effect_on(int entity, const std::string& effect, const std::string& polymorph_target, int frames = 60) {
        // The effect sits on a child, not on the creature, because the child is what moves under
        // the new body. An effect on the creature itself is never acted on.
        const int carrier = world.create_entity("effect");
        world.add_child(entity, carrier);
        return world.add_component(carrier, "GameEffectComponent",
                                   {{"effect", effect},
                                    {"polymorph_target", polymorph_target},
                                    {"frames", std::to_string(frames)}});
    }
    // The body that now carries the effect, or 0.
    int body_of(int component) { return world.get_parent(world.component_entity(component)); }
    std::string body_file(int component) { return world.get_filename(body_of(component)); }
    // The host may go at the end of the call, as the lists belong to the process. A failed ASSERT
    // here leaves only this helper, and the calling test runs on.
    void set_lists(const std::string& code) {
        SeedState seed;
        LuaHost host(*wak, &seed);
        std::string error;
        ASSERT_TRUE(host.run_string(code, "=lists", &error)) << error;
    }
};

TEST_F(PolymorphEffects, TargetsOfTheFourNames) {
    // With a single common file and an empty rare list, a draw from the common list can only give
    // sheep_fly, so the expected bodies don't depend on the generator.
    set_lists("PolymorphTableSet({'" + kAnimals + "sheep_fly.xml'}) PolymorphTableSet({}, true)");
    const int a = creature(1, 1), b = creature(2, 2), c = creature(3, 3), d = creature(4, 4);
    // Unstable draws from the common list only for [RANDOM]; the last creature has the same effect
    // with a file name and gets the fixed table instead.
    const int random_unstable = effect_on(a, "POLYMORPH_UNSTABLE", "[RANDOM]");
    const int empty_cessation = effect_on(b, "POLYMORPH_CESSATION", "");
    // The named sheep_bat is ignored: this effect draws from the list whatever its target says.
    const int random = effect_on(c, "POLYMORPH_RANDOM", kAnimals + "sheep_bat.xml");
    const int unstable = effect_on(d, "POLYMORPH_UNSTABLE", kAnimals + "sheep_bat.xml");
    update_polymorph_effects(target);
    EXPECT_EQ(body_file(random_unstable), kAnimals + "sheep_fly.xml");
    EXPECT_EQ(body_file(empty_cessation), kAnimals + "sheep_fly.xml");
    EXPECT_EQ(body_file(random), kAnimals + "sheep_fly.xml");
    // A humanoid of the fixed table, which this archive lacks: the spawn fails and the effect goes.
    EXPECT_FALSE(world.is_alive(world.component_entity(unstable)));
    // A failed spawn costs only the effect; the creature must not be hidden or killed before a
    // body exists.
    EXPECT_TRUE(world.is_alive(d));
}

TEST_F(PolymorphEffects, RefusalsAreLookedAtOnce) {
    const int a = creature(1, 1), b = creature(2, 2), c = creature(3, 3);
    world.add_tag(a, "polymorphable_NOT");
    world.add_tag(b, "polymorphed");
    // The protection is on a child entity too, so the check has to look beyond the creature's own
    // components.
    const int guarded = world.create_entity("guard");
    world.add_child(c, guarded);
    world.add_component(guarded, "GameEffectComponent", {{"effect", "PROTECTION_POLYMORPH"}});
    const int refused_a = effect_on(a, "POLYMORPH_CESSATION", kAnimals + "sheep.xml");
    // The two tags stop even CESSATION, unlike the protection effect, which it passes.
    const int refused_b = effect_on(b, "POLYMORPH_CESSATION", kAnimals + "sheep.xml");
    const int protected_c = effect_on(c, "POLYMORPH", kAnimals + "sheep.xml");
    update_polymorph_effects(target);
    for (int refused : {refused_a, refused_b, protected_c})
        EXPECT_FALSE(world.is_alive(world.component_entity(refused))) << refused;
    // CESSATION passes the protection.
    const int ceased = effect_on(c, "POLYMORPH_CESSATION", kAnimals + "sheep.xml");
    update_polymorph_effects(target);
    EXPECT_TRUE(world.is_alive(world.component_entity(ceased)));
    EXPECT_EQ(world.find_component(ceased)->fields["_kr_poly"], "1");

    // An effect on the entity itself: marked and left alone, never looked at again.
    const int self = world.add_component(a, "GameEffectComponent", {{"effect", "POLYMORPH"}, {"frames", "60"}});
    update_polymorph_effects(target);
    // With the tag gone nothing else would refuse this creature, so an effect looked at a second
    // time would now hide it.
    world.remove_tag(a, "polymorphable_NOT");
    update_polymorph_effects(target);
    EXPECT_EQ(world.find_component(self)->fields["_kr_poly"], "1");
    // A damage model still enabled means the creature was not hidden.
    EXPECT_TRUE(world.find_component(world.get_components(a, "DamageModelComponent", "", true)[0])->enabled);
    EXPECT_EQ(state.polymorphed_creatures.count(self), 0u);
}

TEST_F(PolymorphEffects, SheepRollsOfAFreshGenerator) {
    // The standard fixes this generator's output, so the two rolls from 1 to 100 are pinned here
    // and the expectations below can rely on 34 and 95.
    std::mt19937 fresh(1592614637u);
    EXPECT_EQ(fresh() % 100 + 1, 34u);
    EXPECT_EQ(fresh() % 100 + 1, 95u);
    const int slime = creature(1, 1);
    const int effect = effect_on(slime, "POLYMORPH", kAnimals + "sheep.xml");
    update_polymorph_effects(target);
    EXPECT_EQ(body_file(effect), kAnimals + "sheep.xml");  // 34 > 15: the sheep stays

    // Seeding again puts the player's first roll back at 34, whatever the creature's pass drew.
    // The 34 that leaves a creature a sheep changes the player's body, and the second roll picks
    // which.
    state.rng.seed(1592614637u);
    const int on_player = effect_on(player, "POLYMORPH", kAnimals + "sheep.xml");
    update_polymorph_effects(target);
    ASSERT_TRUE(state.player.active);
    EXPECT_EQ(world.get_filename(state.player.body), kAnimals + "sheep_bat.xml");  // 34, then 95 > 50
    EXPECT_EQ(state.player.effect_component, on_player);
}

TEST_F(PolymorphEffects, TheCreatureIsHiddenAndComesBackWhereTheBodyStood) {
    const int slime = creature(10, 20);
    const int slot = world.find_entity(slime)->gpu_slot;
    // The velocity of 3, 4 is not zero, so the zeros after the return can't be left over from the
    // start.
    fx.host[size_t(slot)].a = {10, 20, 3, 4};
    const int effect = effect_on(slime, "POLYMORPH", kAnimals + "sheep_fly.xml", 90);
    update_polymorph_effects(target);
    const int body = body_of(effect);
    ASSERT_NE(body, 0);
    EXPECT_TRUE(world.has_tag(body, "polymorphed"));
    // The true in the lookup lets it return disabled components as well; the hidden creature's
    // damage model is one.
    EXPECT_FALSE(world.find_component(world.get_components(slime, "DamageModelComponent", "", true)[0])->enabled);
    EXPECT_NE(fx.host[size_t(slot)].st.w & ent_flag::freed, 0);
    EXPECT_EQ(fx.kill_marks[0][size_t(slot)], 1);
    ASSERT_EQ(state.polymorphed_creatures.count(effect), 1u);

    // The body walked off: the creature comes back there with zero velocity.
    const int body_slot = world.find_entity(body)->gpu_slot;
    // Position is changed only in the slot record, so the return must read it from there and not
    // from the world entity. The body's velocity of 1, 1 must not be passed on.
    fx.host[size_t(body_slot)].a = {70, 80, 1, 1};
    end_creature_polymorph(target, world.component_entity(effect), effect);
    EXPECT_FALSE(world.is_alive(body));
    EXPECT_EQ(state.polymorphed_creatures.count(effect), 0u);
    EXPECT_TRUE(world.find_component(world.get_components(slime, "DamageModelComponent", "", true)[0])->enabled);
    const EntityState& back = fx.host[size_t(slot)];
    EXPECT_EQ(back.a.x, 70.0f);
    EXPECT_EQ(back.a.y, 80.0f);
    EXPECT_EQ(back.a.z, 0.0f);
    EXPECT_EQ(back.a.w, 0.0f);
    EXPECT_EQ(back.st.w & ent_flag::freed, 0);
    EXPECT_EQ(fx.kill_marks[1][size_t(slot)], 0);
    // The world entity is moved along with its slot record, or the two would disagree on where the
    // creature is.
    EXPECT_DOUBLE_EQ(world.find_entity(slime)->x, 70.0);
}

TEST_F(PolymorphEffects, PermanentEffectsAndBodiesThatDieEarly) {
    const int forever = creature(1, 1);
    // Frames of -1 never run out, so there is nothing to come back to: the creature is killed at
    // once and no entry is kept.
    const int permanent = effect_on(forever, "POLYMORPH", kAnimals + "sheep_fly.xml", -1);
    const int early = creature(2, 2);
    const int ends = effect_on(early, "POLYMORPH", kAnimals + "sheep_fly.xml", 90);
    update_polymorph_effects(target);
    EXPECT_FALSE(world.is_alive(forever));
    EXPECT_EQ(state.polymorphed_creatures.count(permanent), 0u);
    EXPECT_NE(body_of(permanent), 0);  // the effect stays under the body

    // The body dies before its 90 frames are over, so no ordinary end will bring the creature
    // back. The sweep finds the entry without a living body and kills the hidden creature as well.
    world.kill_entity(body_of(ends));
    sweep_polymorphed_creatures(target);
    EXPECT_FALSE(world.is_alive(early));
    EXPECT_TRUE(state.polymorphed_creatures.empty());
}

TEST_F(PolymorphEffects, BodyImagesOfTwoSlotsSwap) {
    for (int slot : {0, 3, 5, 3}) {
        SpriteInstance s;
        s.slot = slot;
        fx.table.sprites.push_back(s);
    }
    // Drops the uploads queued by the fixture's setup, so that only those of the swap are counted.
    fx.pending.clear();
    swap_body_image_slots(fx.slots, 0, 3);
    std::vector<int> slots;
    for (const SpriteInstance& s : fx.table.sprites) slots.push_back(s.slot);
    EXPECT_EQ(slots, (std::vector<int>{3, 0, 5, 0}));
    std::vector<std::pair<uint64_t, size_t>> writes;
    for (const PendingUpload& p : fx.pending)
        if (p.dst == &fx.g.entInst) writes.emplace_back(p.offset, p.bytes.size());
    // Each image takes 64 bytes at its index times 64. Images 0, 1 and 3 changed slot and are
    // written at 0, 64 and 192; image 2, of slot 5, is not written.
    EXPECT_EQ(writes, (std::vector<std::pair<uint64_t, size_t>>{{0, 64}, {64, 64}, {192, 64}}));
}

struct PlayerPolymorphTest : PolymorphEffects {
    // The player's polymorph into the file, as the pass makes it.
    int polymorph(const std::string& effect, const std::string& file) {
        const int component = effect_on(player, effect, file);
        EXPECT_TRUE(polymorph_entity(target, player, world.component_entity(component), component, effect, file, 50, 60));
        return component;
    }
    // Gives the first stored value on the current body, so it has to be called before the
    // polymorph ends.
    std::string stored_max() {
        for (int c : world.get_components(state.player.body, "VariableStorageComponent", "", true))
            return world.find_component(c)->fields["value_int"];
        return "none";
    }
};

TEST_F(PlayerPolymorphTest, OldMaximumHitPoints) {
    struct Case {
        const char* max_hp;
        const char* stored;
    };
    // Zero, negative and huge maximums are not believed, and the player's hp of 4 is stored in
    // their place; 12.7 is used but loses its fraction.
    for (const Case& c : {Case{"0", "4"}, Case{"-1", "4"}, Case{"1000000", "4"}, Case{"12.7", "12"}}) {
        world.find_component(world.get_components(player, "DamageModelComponent", "", true)[0])->fields["max_hp"] =
            c.max_hp;
        polymorph("POLYMORPH", kAnimals + "sheep.xml");
        EXPECT_EQ(stored_max(), c.stored) << c.max_hp;
        // Each round has to end before the next, so that the player is back in slot 0 with its own
        // hp of 4.
        end_player_polymorph(target, false);
    }
}

TEST_F(PlayerPolymorphTest, SlotZeroTakesTheBodyAndGivesItBack) {
    // Slot 0 holds hit points in thousandths here: 4000 for the player's 4, and 3000 once the
    // body's 3 takes over.
    fx.host[0].aux.x = 4000;
    SpriteInstance player_image, other;
    player_image.slot = 0;
    other.slot = 9;
    fx.table.sprites = {player_image, other};
    polymorph("POLYMORPH", kAnimals + "sheep_bat.xml");
    // A reference into the state, not a copy: its fields change when the polymorph ends, which is
    // why the body's id is saved before that call.
    const PlayerPolymorph& p = state.player;
    const int y = p.body_slot;
    ASSERT_GE(y, 1);
    // Slot 0 becomes a mixture. Position, velocity, st.y, x.y, x.w and ex2.y are still the
    // player's, x.x drops from 11 to 0, and the health is the body's.
    const EntityState& zero = fx.host[0];
    EXPECT_EQ(zero.a.x, 50.0f);
    EXPECT_EQ(zero.a.z, 1.5f);
    EXPECT_EQ(zero.st.x, 3);
    EXPECT_EQ(zero.st.y, 7);
    EXPECT_EQ(zero.x.x, 0);
    EXPECT_EQ(zero.x.y, 12);
    EXPECT_EQ(zero.x.w, 14);
    EXPECT_EQ(zero.ex2.y, 0.25f);
    EXPECT_EQ(zero.aux.x, 3000);  // the body's damage model hp 3
    EXPECT_NE(fx.host[size_t(y)].st.w & ent_flag::freed, 0);
    EXPECT_EQ(world.player, p.body);
    // The player's image moves to the slot the body gave up, which is marked freed; on the way
    // back it returns to 0, while the image of slot 9 stays put throughout.
    EXPECT_EQ(fx.table.sprites[0].slot, y);
    EXPECT_EQ(max_hp, 3.0f);
    EXPECT_TRUE(world.has_tag(p.body, "polymorphed_player"));
    EXPECT_FALSE(world.get_components(p.body, "ControlsComponent", "", true).empty());  // an animal AI body
    EXPECT_FALSE(world.get_components(p.body, "FogOfWarRadiusComponent", "", true).empty());
    // The file brings this component, but on a body the player controls it has to be off.
    EXPECT_FALSE(world.find_component(world.get_components(p.body, "CameraBoundComponent", "", true)[0])->enabled);
    ASSERT_EQ(world.take_messages().size(), 1u);

    // The body moves in slot 0, not in its own slot, so this is the position the player must come
    // back at.
    fx.host[0].a.x = 90;
    const int body = p.body;
    end_player_polymorph(target, false);
    EXPECT_FALSE(p.active);
    EXPECT_FALSE(world.is_alive(body));
    EXPECT_EQ(world.player, player);
    EXPECT_EQ(fx.host[0].a.x, 90.0f);
    EXPECT_EQ(fx.host[0].hp.x, 4.0f);
    EXPECT_EQ(fx.table.sprites[0].slot, 0);
    EXPECT_EQ(fx.table.sprites[1].slot, 9);
    // A return from a living body grants protection; the test of the dead body expects none.
    EXPECT_FALSE(world.game_effects_of(player, "PROTECTION_ALL").empty());
    EXPECT_EQ(fx.ctrl[kCtrlPlayerHp], 4.0f);
    EXPECT_FLOAT_EQ(max_hp, 12.7f);
}

TEST_F(PlayerPolymorphTest, TheBodyDiesOrHasNoUsableSlot) {
    polymorph("POLYMORPH", kAnimals + "sheep_fly.xml");
    // No AI on this body: no controls and no fog.
    EXPECT_TRUE(world.get_components(state.player.body, "ControlsComponent", "", true).empty());
    EXPECT_TRUE(world.get_components(state.player.body, "FogOfWarRadiusComponent", "", true).empty());
    // Killing the body alone changes nothing for the player; check_player_polymorph is what
    // notices it and carries the death over as hp 0, in both the slot and the component.
    world.kill_entity(state.player.body);
    check_player_polymorph(target);
    EXPECT_FALSE(state.player.active);
    EXPECT_EQ(fx.host[0].hp.x, 0.0f);
    EXPECT_EQ(world.find_component(world.get_components(player, "DamageModelComponent", "", true)[0])->fields["hp"],
              "0.000000");
    EXPECT_TRUE(world.game_effects_of(player, "PROTECTION_ALL").empty());

    // A body spawned without a slot of its own: refused, and killed.
    world.callbacks.on_entity_spawned = {};
    const int component = effect_on(player, "POLYMORPH", kAnimals + "sheep.xml");
    EXPECT_FALSE(polymorph_entity(target, player, world.component_entity(component), component, "POLYMORPH",
                                  kAnimals + "sheep.xml", 0, 0));
    EXPECT_FALSE(state.player.active);
}

TEST_F(PlayerPolymorphTest, RandomCountsAndCessation) {
    const int ws = world.world_state_entity();
    // An existing component is reused, since the count has to be set on the one the polymorph code
    // reads.
    const std::vector<int> existing = world.get_components(ws, "WorldStateComponent", "", true);
    const int stats = existing.empty() ? world.add_component(ws, "WorldStateComponent", {}) : existing[0];
    // The count goes up by one with each random polymorph, so 69 makes the next one the 70th,
    // which adds a second message; 84 makes it the 85th, with the stronger text.
    world.find_component(stats)->fields["player_polymorph_random_count"] = "69";
    world.take_messages();
    polymorph("POLYMORPH_RANDOM", kAnimals + "sheep.xml");
    std::vector<OnScreenMessage> messages = world.take_messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].description, display_text_for_key("$logdesc_gods_are_angry"));
    end_player_polymorph(target, false);
    world.find_component(stats)->fields["player_polymorph_random_count"] = "84";
    polymorph("POLYMORPH_RANDOM", kAnimals + "sheep.xml");
    EXPECT_EQ(world.take_messages().back().description, display_text_for_key("$logdesc_gods_are_very_angry"));
    end_player_polymorph(target, false);

    // From the 86th: a draw mod 101 below 5 makes the effect permanent, another does not.
    const auto lucky = [](uint32_t g) { return std::mt19937(g)() % 101 < 5; };
    // Both seeds are searched for with the same draw the code makes, so the test needs no
    // hard-coded seeds.
    uint32_t permanent_seed = 0, ending_seed = 0;
    while (!lucky(permanent_seed)) ++permanent_seed;
    while (lucky(ending_seed)) ++ending_seed;
    for (const auto& [generator, frames] : {std::pair{permanent_seed, "-1"}, std::pair{ending_seed, "60"}}) {
        // Seeded right before the call, so that the first draw is the one that decides on
        // permanence.
        state.rng.seed(generator);
        const int component = polymorph("POLYMORPH_RANDOM", kAnimals + "sheep.xml");
        EXPECT_EQ(world.find_component(component)->fields["frames"], frames);
        end_player_polymorph(target, false);
    }
    // From 84: one for the 85th, then one for each of the two seeded runs.
    EXPECT_EQ(world.find_component(stats)->fields["player_polymorph_random_count"], "87");

    // Empties the queue, so that a message found afterwards could only come from the cessation.
    world.take_messages();
    polymorph("POLYMORPH_CESSATION", kAnimals + "sheep.xml");
    EXPECT_TRUE(world.take_messages().empty());
    EXPECT_FALSE(world.has_tag(state.player.body, "polymorphed_player"));
    // Still empty: random polymorphs go to their own count, and a cessation adds nothing here.
    EXPECT_EQ(world.find_component(stats)->fields["player_polymorph_count"], "");
}

}  // namespace
}  // namespace kr
