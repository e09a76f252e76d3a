// Spawning from entity XML: ids, components, start velocities, added scripts,
// loaders, children and extras.
#include <gtest/gtest.h>

#include <cmath>

#include "entities/entity_runtime.h"
#include "entity_test_support.h"

namespace kr {
namespace {

// Loads entity XML through EntityRuntime and checks the records, component fields, callbacks and
// script calls that result. These definitions go into an archive that each test builds anew, along
// with its own runtime and recording script host, so ids and calls start fresh. A load merges the
// base file, places the entity, spawns its children and runs its added scripts. Many definitions
// carry reversed ranges, disabled components or missing partners on purpose, and the tests pin
// down what the runtime makes of them.
const std::map<std::string, std::string> kFiles = {
    {"data/e/base.xml", R"(<Entity name="b" tags="y,z"><SpriteComponent image_file="a.png"/></Entity>)"},
    {"data/e/thing.xml", R"(<Entity tags="x">
        <Base file="data/e/base.xml"/>
        <PositionSeedComponent pos_x="5" pos_y="6"/>
        <ItemComponent is_pickable="1"/>
        <Entity name="kid"><_Transform position.x="1" position.y="2"/><VelocityComponent/></Entity>
        <Entity name="inherit"><InheritTransformComponent><Transform position.x="4"/></InheritTransformComponent></Entity>
        <Entity name="inventory_quick"/>
      </Entity>)"},
    {"data/e/mover.xml", R"(<Entity>
        <VelocityComponent/>
        <SetStartVelocityComponent velocity.x="10" velocity.y="0" randomize_angle.min="1" randomize_angle.max="0"
            randomize_speed.min="0" randomize_speed.max="0"/>
      </Entity>)"},
    {"data/e/lonely_start.xml", R"(<Entity><SetStartVelocityComponent/></Entity>)"},
    {"data/e/scripted.xml", R"(<Entity>
        <LuaComponent script_source_file="data/s/once.lua" execute_on_added="1" remove_after_executed="1"/>
        <LuaComponent script_source_file="data/s/init.lua" execute_on_added="1" call_init_function="1"/>
        <LuaComponent script_source_file="data/s/off.lua" execute_on_added="1" _enabled="0"/>
        <LuaComponent script_source_file="data/s/never.lua"/>
      </Entity>)"},
    {"data/e/loader.xml", R"(<Entity>
        <LoadEntitiesComponent entity_file="data/e/base.xml" count.min="2" count.max="1"/>
        <LoadEntitiesComponent entity_file="data/e/base.xml" timeout_frames="30" kill_entity="0"/>
      </Entity>)"},
    {"data/e/none_loader.xml", R"(<Entity>
        <LoadEntitiesComponent entity_file="data/e/base.xml" count.min="-3" count.max="0" kill_entity="0"/>
      </Entity>)"},
    {"data/e/shifted.xml", R"(<Entity>
        <PhysicsBodyComponent/>
        <PhysicsImageShapeComponent centered="1" image_file="data/img.png"/>
        <LuaComponent script_source_file="data/s/where.lua" execute_on_added="1"/>
      </Entity>)"},
    {"data/e/wand.xml", R"(<Entity><AbilityComponent add_these_child_actions="light_bullet, BOMB"/></Entity>)"},
    {"data/entities/misc/custom_cards/action.xml", R"(<Entity><ItemActionComponent/><ItemComponent/></Entity>)"},
    {"data/e/fire.xml", R"(<Entity><ElectricityComponent hack_is_set_fire="1" _enabled="0"/></Entity>)"},
};

// The runtime keeps working with pointers to the archive and the host, so both must be declared
// before it and outlive it.
struct EntityWorldSpawn : ::testing::Test {
    std::unique_ptr<Wak> wak = test::make_archive(kFiles);
    test::RecordingScriptHost host;
    EntityRuntime rt{wak.get(), &host};
};

TEST_F(EntityWorldSpawn, UnknownFileUsesNoIdButForcedIdMakesAnEmptyEntity) {
    EXPECT_EQ(rt.load_entity("data/e/nothing.xml", 0, 0), 0);
    // A failed load must not use up an id: the counter still stands at its first value.
    EXPECT_EQ(rt.next_entity_id, 65537);
    EXPECT_EQ(rt.spawn_from_xml("data/e/nothing.xml", 0, 0, 7, true, nullptr), 7);
    EXPECT_TRUE(rt.find_entity(7)->components.empty());
    // A forced id below the counter leaves it alone. One above moves it just past, as 70000 does
    // to 70001 below, so later automatic ids cannot collide with it.
    EXPECT_EQ(rt.next_entity_id, 65537);
    EXPECT_EQ(rt.spawn_from_xml("data/e/base.xml", 0, 0, 70000, true, nullptr), 70000);
    EXPECT_EQ(rt.next_entity_id, 70001);
    EXPECT_EQ(rt.load_entity("data/e/base.xml", 0, 0), 70001);
}

TEST_F(EntityWorldSpawn, ForcedIdReplacesTheOldEntity) {
    const int id = rt.spawn_from_xml("data/e/base.xml", 0, 0, 1, false, nullptr);
    // The component id is copied out now because the second spawn replaces the record that lists
    // it.
    const int old_component = rt.find_entity(id)->components.at(0);
    rt.spawn_from_xml("data/e/base.xml", 0, 0, 1, false, nullptr);
    EXPECT_EQ(rt.find_component(old_component), nullptr);
    EXPECT_EQ(rt.find_entity(1)->components.size(), 1u);
    // The index counts components per type and entity. It would read 2 here if replacing the
    // entity left the old sprite counted.
    EXPECT_EQ(rt.type_index["SpriteComponent"][1], 1);
}

TEST_F(EntityWorldSpawn, RecordComponentsAndChildren) {
    std::vector<int> log;
    rt.spawn_log = &log;
    std::vector<int> announced;
    rt.callbacks.on_entity_spawned = [&](int e) { announced.push_back(e); };
    const int id = rt.load_entity("data/e/thing.xml", 100, 50);
    const EntityRecord* e = rt.find_entity(id);
    // thing.xml gives no name of its own, so the base file's name comes through.
    EXPECT_EQ(e->name, "b");
    // The tags of both files are merged. The entity reports them in alphabetical order, while the
    // definition keeps the base's tags first and appends its own.
    EXPECT_EQ(rt.get_tags(id), "x,y,z");
    EXPECT_EQ(rt.definition_tags("data/e/thing.xml"), "y,z,x");
    EXPECT_EQ(e->filename, "data/e/thing.xml");
    const int seed = rt.get_components(id, "PositionSeedComponent", "", true).at(0);
    // The spawn position overwrites the 5 and 6 written in the XML.
    EXPECT_EQ(rt.find_component(seed)->fields.at("pos_x"), "100");
    EXPECT_EQ(rt.find_component(seed)->fields.at("pos_y"), "50");

    const std::vector<int> kids = rt.get_children(id);
    ASSERT_EQ(kids.size(), 2u);  // inventory_quick is skipped
    const EntityRecord* kid = rt.find_entity(kids[0]);
    EXPECT_EQ(kid->filename, "data/e/thing.xml#c0");
    EXPECT_TRUE(kid->follows_parent && kid->spawned_as_child);
    // A child's _Transform is relative to the parent: 100 + 1 and 50 + 2.
    EXPECT_EQ(kid->x, 101);
    EXPECT_EQ(kid->y, 52);
    const EntityRecord* inherit = rt.find_entity(kids[1]);
    // The inherited transform gives x only, so the child stands at 100 + 4 and on the parent's y.
    // The offset of 4 is also kept by itself in offset_x.
    EXPECT_EQ(inherit->x, 104);
    EXPECT_EQ(inherit->y, 50);
    EXPECT_EQ(inherit->offset_x, 4);
    // The two orders differ: the spawn log takes the parent before its children, but the callback
    // announces the parent last, once its children exist.
    EXPECT_EQ(log, (std::vector<int>{id, kids[0], kids[1]}));
    EXPECT_EQ(announced, (std::vector<int>{kids[0], kids[1], id}));
}

TEST_F(EntityWorldSpawn, StartVelocityIsDrawnAndTheComponentRemoved) {
    // The angle range is reversed, 1 to 0, and the speed range is 0 to 0. Whatever angle is drawn,
    // the random part has no length, so the velocity must be the base (10, 0).
    const int id = rt.load_entity("data/e/mover.xml", 0, 0);
    EXPECT_TRUE(rt.get_components(id, "SetStartVelocityComponent", "", true).empty());
    const auto& v = rt.find_component(rt.get_components(id, "VelocityComponent", "", true).at(0))->fields;
    double vx = std::atof(v.at("mVelocity.x").c_str());
    double vy = std::atof(v.at("mVelocity.y").c_str());
    EXPECT_NEAR(std::hypot(vx - 10, vy), 0, 1e-6);  // speed 0: only the base velocity

    const int lonely = rt.load_entity("data/e/lonely_start.xml", 0, 0);
    // The start component is removed even though there is no VelocityComponent to receive its
    // value.
    EXPECT_TRUE(rt.get_components(lonely, "SetStartVelocityComponent", "", true).empty());
    const int forced = rt.spawn_from_xml("data/e/lonely_start.xml", 0, 0, 9, true, nullptr);
    // A spawn under a forced id leaves the start component in place, unlike load_entity above.
    EXPECT_EQ(rt.get_components(forced, "SetStartVelocityComponent", "", true).size(), 1u);
}

TEST_F(EntityWorldSpawn, AddedScriptsRunOnceUnlessSuppressed) {
    const int id = rt.load_entity("data/e/scripted.xml", 0, 0);
    // Two of the four scripts run. off.lua is disabled and never.lua does not ask to run when
    // added.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].file, "data/s/once.lua");
    EXPECT_EQ(host.calls[0].function, "");
    EXPECT_EQ(host.calls[0].updated_entity, id);
    // With call_init_function the host is asked to call init with the entity id as its one
    // argument; the other script runs with no function name.
    EXPECT_EQ(host.calls[1].function, "init");
    ASSERT_EQ(host.calls[1].args.size(), 1u);
    EXPECT_EQ(host.calls[1].args[0].num_value, id);
    EXPECT_EQ(rt.get_components(id, "LuaComponent", "", true).size(), 3u);  // the once script removed itself

    rt.suppress_added_scripts = true;
    rt.load_entity("data/e/scripted.xml", 0, 0);
    // The entity is still loaded, but the count stays at the 2 calls from before.
    EXPECT_EQ(host.calls.size(), 2u);

    // load_to_entity runs them even while suppressed, without marking them.
    const int target = rt.create_entity("");
    rt.load_to_entity("data/e/scripted.xml", target);
    // Two more calls on top of the earlier 2, again from once.lua and init.lua.
    EXPECT_EQ(host.calls.size(), 4u);
    for (int c : rt.get_components(target, "LuaComponent", "", true))
        EXPECT_EQ(rt.find_component(c)->fields.count("_added_ran"), 0u);
}

TEST_F(EntityWorldSpawn, CentredBodyShiftsWhileScriptsRun) {
    rt.callbacks.image_size = [](const std::string& file, int& w, int& h) {
        w = 20;
        h = 10;
        return file == "data/img.png";
    };
    double seen_x = 0, seen_y = 0;
    // The handler reads the position during the script call, since the shift is already undone
    // when load_entity returns.
    host.files["data/s/where.lua"] = [&](std::string&) {
        const EntityRecord* e = rt.find_entity(rt.updated_entity);
        seen_x = e->x;
        seen_y = e->y;
        return true;
    };
    const int id = rt.load_entity("data/e/shifted.xml", 100, 100);
    // The shift is half the image size: 100 - 20 / 2 = 90 and 100 - 10 / 2 = 95.
    EXPECT_EQ(seen_x, 90);
    EXPECT_EQ(seen_y, 95);
    EXPECT_EQ(rt.find_entity(id)->x, 100);
    EXPECT_EQ(rt.find_entity(id)->y, 100);
}

TEST_F(EntityWorldSpawn, LoadersFireOrWait) {
    // The frame must be set before loading, because the delayed loader computes its trigger from
    // it: 100 + 30 = 130.
    rt.set_frame(100);
    const size_t before = rt.entities.size();
    const int id = rt.load_entity("data/e/loader.xml", 3, 4);
    // The reversed count range, 2 to 1, gives 2 loads. The second loader waits for its frame and
    // adds nothing yet.
    EXPECT_EQ(rt.entities.size(), before + 3);  // the loader and exactly two loaded
    EXPECT_FALSE(rt.is_alive(id));              // no kill_entity field: the owner dies
    // The killed owner's components can still be read at this point; index 1 is the delayed
    // loader, second in the file.
    const int delayed = rt.get_components(id, "LoadEntitiesComponent", "", true).at(1);
    EXPECT_EQ(rt.find_component(delayed)->fields.at("mTimerTriggerFrame"), "130");

    const size_t now = rt.entities.size();
    const int none = rt.load_entity("data/e/none_loader.xml", 0, 0);
    // A range from -3 to 0 loads nothing, so only the owner is added, and kill_entity="0" keeps it
    // alive.
    EXPECT_EQ(rt.entities.size(), now + 1);
    EXPECT_TRUE(rt.is_alive(none));
}

TEST_F(EntityWorldSpawn, GunActionsBecomeCardsInFreeSlots) {
    const int wand = rt.load_entity("data/e/wand.xml", 0, 0);
    const std::vector<int> cards = rt.get_children(wand);
    // The list "light_bullet, BOMB" is split at the comma into two cards. Action ids are turned to
    // upper case, both in the card's name and in action_id.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(rt.get_name(cards[0]), "LIGHT_BULLET");
    const int action = rt.get_components(cards[0], "ItemActionComponent", "", true).at(0);
    EXPECT_EQ(rt.find_component(action)->fields.at("action_id"), "LIGHT_BULLET");
    const int slot1 = rt.get_components(cards[1], "ItemComponent", "", true).at(0);
    // Slots count from 0 in list order, so the second card sits in slot 1.
    EXPECT_EQ(rt.find_component(slot1)->fields.at("inventory_slot.x"), "1");

    const int fixed = rt.add_gun_action(wand, "x_1", true);
    EXPECT_EQ(rt.get_name(fixed), "X_1");
    const int next = rt.add_gun_action(wand, "y", false);
    // Both at() calls throw if the card has no ItemComponent or slot field, so a missing slot
    // fails the test instead of reading as empty.
    auto slot_of = [&](int card) {
        return rt.find_component(rt.get_components(card, "ItemComponent", "", true).at(0))
            ->fields.at("inventory_slot.x");
    };
    // The cards from the XML hold slots 0 and 1. The card added with true takes no slot from this
    // count, otherwise the next one would land in 3.
    EXPECT_EQ(slot_of(next), "2");

    // A killed card frees its slot; a child that is no card neither gets a slot nor holds one.
    rt.kill_entity(cards[0]);
    const int plain = rt.create_entity("");
    const int plain_item = rt.create_component(plain, "ItemComponent", {{"inventory_slot.x", "5"}});
    rt.add_child(wand, plain);
    EXPECT_EQ(slot_of(plain), "5");
    // The plain child is moved onto slot 0, which the killed card has just left. The new card must
    // still get 0, because a child without an ItemActionComponent does not occupy a slot.
    rt.set_component_value(plain_item, "inventory_slot.x", test::text_value("0"));
    EXPECT_EQ(slot_of(rt.add_gun_action(wand, "z", false)), "0");
}

TEST_F(EntityWorldSpawn, ExtrasPatchOrAdd) {
    // A leading "=" patches a component the entity already has, or adds it if there is none.
    // SpriteReplace is an instruction and does not become a component of that name.
    const std::vector<ComponentDef> extra = {{"=ItemComponent", {{"is_pickable", "0"}}},
                                             {"SpriteReplace", {{"image_file", "b.png"}}},
                                             {"=VelocityComponent", {{"gravity_y", "3"}}}};
    const int id = rt.load_entity_with("data/e/thing.xml", 0, 0, extra);
    const int item = rt.get_components(id, "ItemComponent", "", true).at(0);
    EXPECT_EQ(rt.find_component(item)->fields.at("is_pickable"), "0");
    // The kid's VelocityComponent does not count as a match: the patch looks at the entity itself,
    // finds none and adds one.
    EXPECT_EQ(rt.get_components(id, "VelocityComponent", "", true).size(), 1u);
    EXPECT_TRUE(rt.get_components(id, "SpriteReplace", "", true).empty());
    // The three extras are kept on the record as given, whether they patched, added or did
    // neither.
    EXPECT_EQ(rt.find_entity(id)->extra_components.size(), 3u);
}

TEST_F(EntityWorldSpawn, FireAndChildLoads) {
    std::vector<std::pair<double, double>> fires;
    rt.callbacks.ignite_at = [&](double x, double y) { fires.emplace_back(x, y); };
    rt.load_entity("data/e/fire.xml", 8, 9);
    // The component fires at the spawn position although it is written with _enabled="0".
    EXPECT_EQ(fires, (std::vector<std::pair<double, double>>{{8, 9}}));

    // An unknown parent makes the load fail with 0.
    EXPECT_EQ(rt.load_entity_as_child(424242, "data/e/base.xml"), 0);
    const int parent = rt.create_entity("");
    rt.set_transform(parent, 5, 6, 0, 1, 1);
    const int child = rt.load_entity_as_child(parent, "data/e/base.xml");
    EXPECT_EQ(rt.get_parent(child), parent);
    // The call takes no position, so the child starts at its parent's x.
    EXPECT_EQ(rt.find_entity(child)->x, 5);
}

TEST_F(EntityWorldSpawn, GameEffectsReuseTheirEntity) {
    const int e = rt.create_entity("");
    int holder = 0;
    const int first = rt.load_game_effect(e, "Protection_Fire", false, &holder);
    // The archive has no file for this effect, so a component id other than 0 means it was built
    // from the name alone. The holder receives the child entity that carries it.
    ASSERT_NE(first, 0);
    EXPECT_EQ(rt.find_component(first)->fields.at("effect"), "Protection_Fire");
    EXPECT_EQ(rt.find_component(first)->fields.at("frames"), "-1");
    EXPECT_EQ(rt.get_parent(holder), e);
    int again = 0;
    // A second load of the same effect returns the existing component and holder rather than
    // stacking another, which leaves one effect on the entity.
    EXPECT_EQ(rt.load_game_effect(e, "Protection_Fire", false, &again), first);
    EXPECT_EQ(again, holder);
    EXPECT_EQ(rt.game_effects_of(e, "").size(), 1u);
}

}  // namespace
}  // namespace kr
