// What the engine core reads of the entity world each tick: active game
// effects, damage listeners, herds; and the texts of on-screen messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/wak.h"
#include "entities/display_text.h"
#include "entities/entity_runtime.h"
#include "entities/entity_test_support.h"
#include "lua/genome_relations.h"
#include "lua/lua_host.h"

namespace kr {
namespace {

// Checks the entity world's queries on small trees of entities built by hand, and on the demo
// game's data for herds. The fixture's runtime takes null for both constructor arguments, so tests
// on rt have neither an archive nor a Lua host behind them; the herd and message tests build a
// world of their own. Carriers hang below a creature or a wand through child_of, and the ids that
// effect returns are compared with what the queries report. No test on rt ticks the world, so
// killed entities and their components can still be looked up.
struct EntityRuntimeEffects : ::testing::Test {
    EntityRuntime rt{nullptr, nullptr};

    // Writes the parent straight into the new record, with no transform or offset involved.
    int child_of(int parent) {
        const int e = rt.create_entity("");
        rt.find_entity(e)->parent = parent;
        return e;
    }
    int effect(int carrier, std::map<std::string, std::string> fields) {
        return rt.create_component(carrier, "GameEffectComponent", std::move(fields));
    }
};

TEST_F(EntityRuntimeEffects, EffectsActOnTheCarriersParent) {
    const int creature = rt.create_entity("creature");
    // Made before the creature's own effect yet expected after it: the result is not in order of
    // component creation.
    const int frozen = effect(child_of(creature), {{"effect", "FROZEN"}, {"disable_movement", "1"}});
    const int own = effect(creature, {{"effect", "CHARM"}, {"disable_movement", "true"}, {"mCasterHerdId", "3x"}});
    const int off = effect(creature, {{"effect", "PARALYSIS"}});
    rt.set_component_enabled(off, false);
    const int gone = child_of(creature);
    effect(gone, {{"effect", "ELECTROCUTION"}});
    // The creature lives on, but an effect on a dead carrier is left out, as is the disabled one,
    // so four effects give two.
    rt.kill_entity(gone);

    const std::vector<ActiveGameEffect> active = rt.collect_game_effects();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].entity, creature);
    EXPECT_EQ(active[0].component, own);
    EXPECT_EQ(active[0].effect, "CHARM");
    EXPECT_FALSE(active[0].disable_movement);  // only "1" disables
    // "3x" gives 3 from its leading digits; the field missing from the other effect gives 0.
    EXPECT_EQ(active[0].caster_herd_id, 3);
    EXPECT_EQ(active[1].entity, creature);
    EXPECT_EQ(active[1].component, frozen);
    EXPECT_TRUE(active[1].disable_movement);
    EXPECT_EQ(active[1].caster_herd_id, 0);
}

TEST_F(EntityRuntimeEffects, ListenersBringTheirAncestors) {
    const std::map<std::string, std::string> script = {{"script_damage_about_to_be_received", "data/s.lua"}};
    // root <- a <- b <- listener: four ids.
    const int root = rt.create_entity("");
    // The inner call makes a, whose id is not kept; ids rise by one, so it is root + 1 below.
    const int b = child_of(child_of(root));
    const int listener = child_of(b);
    rt.create_component(listener, "LuaComponent", script);
    EXPECT_EQ(rt.damage_about_to_be_received_listeners(), (std::set<int>{root, root + 1, b, listener}));

    // A dead ancestor ends the walk; a disabled script adds nothing.
    rt.kill_entity(root + 1);
    // The walk goes up from listener through b and stops at the dead a, so root drops out although
    // it is alive.
    EXPECT_EQ(rt.damage_about_to_be_received_listeners(), (std::set<int>{b, listener}));
    const int quiet = rt.create_component(rt.create_entity(""), "LuaComponent", script);
    rt.set_component_enabled(quiet, false);
    EXPECT_EQ(rt.damage_about_to_be_received_listeners().size(), 2u);

    // A chain of 70 adds only its first 64.
    int at = rt.create_entity("");
    for (int i = 1; i < 70; ++i) at = child_of(at);
    rt.create_component(at, "LuaComponent", script);
    const std::set<int> all = rt.damage_about_to_be_received_listeners();
    EXPECT_EQ(all.size(), 2u + 64u);
    EXPECT_TRUE(all.count(at));
    // Counted from the script's own entity, the 64 are at down to at - 63, so at - 64 is the first
    // left out; the other 2 are b and listener.
    EXPECT_FALSE(all.count(at - 64));
}

TEST_F(EntityRuntimeEffects, HerdsFromTheDemoTable) {
    Wak demo(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    load_genome_relations(demo);
    EntityRuntime world(&demo, nullptr);
    const int player = world.load_entity("data/entities/player/player_base.xml", 0, 0);
    const int mossback = world.load_entity("data/entities/animals/mossback.xml", 0, 0);
    const int bat = world.load_entity("data/entities/animals/kr_bat.xml", 0, 0);
    const int rock = world.create_entity("rock");
    const int nameless = world.create_entity("");
    world.create_component(nameless, "GenomeDataComponent", {{"herd_id", ""}});
    const int stranger = world.create_entity("");
    world.create_component(stranger, "GenomeDataComponent", {{"herd_id", "kr_nobody"}});

    EXPECT_EQ(world.herd_id_of(player), herd_id_from_name("player"));
    EXPECT_EQ(world.herd_id_of(bat), herd_id_from_name("kr_bat"));
    // -2 stands for no herd component or no such entity, -1 for a component whose herd name is
    // empty or unknown.
    EXPECT_EQ(world.herd_id_of(rock), -2);
    EXPECT_EQ(world.herd_id_of(424242), -2);
    EXPECT_EQ(world.herd_id_of(nameless), -1);
    EXPECT_EQ(world.herd_id_of(stranger), -1);

    struct Case {
        int a, b, relation;
    };
    // The relation runs from a towards b; a side without a known herd gives 0, as rock and
    // stranger do.
    for (const Case& c : {Case{player, mossback, -60}, Case{mossback, mossback, 100}, Case{bat, player, -80},
                          Case{mossback, bat, 0}, Case{player, rock, 0}, Case{stranger, player, 0}})
        EXPECT_EQ(world.herd_relation(c.a, c.b), c.relation) << c.a << " towards " << c.b;
}

TEST_F(EntityRuntimeEffects, MessagesShowDisplayTexts) {
    auto wak = test::make_archive({{"data/translations/common.csv",
                                    ",en,\nkr_gem,A shining gem,\nlog_heart,Bigger heart,\n"}});
    SeedState seed;
    LuaHost host(*wak, &seed);
    auto world = make_entity_runtime(*wak, host);
    struct Case {
        const char* text;
        const char* shown;
    };
    // The table's "Bigger heart" is not what $log_heart shows; $item_wand, which has no row, loses
    // its dollar sign and gets a space and a capital.
    for (const Case& c : {Case{"$log_heart", "Maximum health increased"}, Case{"$logdesc_heart", ""},
                          Case{"picked_up", "Picked up"}, Case{"picked up", "Picked up"},
                          Case{"$kr_gem", "A shining gem"}, Case{"$item_wand", "Item wand"}, Case{"", ""}})
        EXPECT_EQ(display_text_for_key(c.text), c.shown) << c.text;

    world->print_message("picked_up", "$kr_gem", 0);
    const std::vector<OnScreenMessage> shown = world->take_messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Picked up");
    EXPECT_EQ(shown[0].description, "A shining gem");

    world.reset();  // the world's host stops translating with it
    EXPECT_EQ(display_text_for_key("$kr_gem"), "Kr gem");
}

TEST_F(EntityRuntimeEffects, RegenReachesLiveCardsOfHeldWands) {
    const int player = rt.create_entity("player");
    const int wand = child_of(player);
    // Returns the id of the ItemComponent, not of the card, since the uses are stored there.
    auto card = [&](bool enabled) {
        const int e = child_of(wand);
        const int action = rt.create_component(e, "ItemActionComponent", {});
        if (!enabled) rt.set_component_enabled(action, false);
        return rt.create_component(e, "ItemComponent", {{"uses_remaining", "2"}});
    };
    const int disabled = card(false), dead = card(true);
    rt.kill_entity(rt.component_entity(dead));
    rt.regen_item_actions(player);
    // Regen drops the field instead of writing a new count.
    EXPECT_FALSE(rt.find_component(disabled)->fields.count("uses_remaining"));  // an action in any state counts
    EXPECT_EQ(rt.find_component(dead)->fields.at("uses_remaining"), "2");
}

}  // namespace
}  // namespace kr
