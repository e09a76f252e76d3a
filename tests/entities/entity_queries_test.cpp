// Queries by component, field value, file and tag, and wand capacity.
#include <gtest/gtest.h>

#include <set>

#include "entities/entity_runtime.h"
#include "entity_test_support.h"

namespace kr {
namespace {

TEST(EntityWorldQueries, FieldValueIndexFollowsCreationWritesAndRemoval) {
    // Neither archive nor script host is needed, since the entities here are built by hand.
    EntityRuntime rt(nullptr, nullptr);
    const int a = rt.create_entity("");
    const int b = rt.create_entity("");
    const int a1 = rt.create_component(a, "SpriteComponent", {{"kill_entity_after_finished", "1"}});
    // A second component with the same value on the same entity: a must be listed once, and must
    // stay listed until both have stopped matching.
    const int a2 = rt.create_component(a, "SpriteComponent", {{"kill_entity_after_finished", "1"}});
    rt.create_component(b, "SpriteComponent", {{"kill_entity_after_finished", "0"}});
    EXPECT_EQ(rt.entities_with_field_value("SpriteComponent", "kill_entity_after_finished", "1"), std::vector<int>{a});
    // With std::nullopt the value does not matter, so b with its "0" is found as well.
    EXPECT_EQ(rt.entities_with_field_value("SpriteComponent", "kill_entity_after_finished", std::nullopt),
              (std::vector<int>{a, b}));

    // c is created after the first queries have run, so the index has to take in components that
    // arrive later. Its second component holds an empty value, which must not hide the match of
    // the first.
    const int c = rt.create_entity("");
    rt.create_component(c, "SpriteComponent", {{"kill_entity_after_finished", "1"}});
    rt.create_component(c, "SpriteComponent", {{"kill_entity_after_finished", ""}});
    EXPECT_EQ(rt.entities_with_field_value("SpriteComponent", "kill_entity_after_finished", "1"),
              (std::vector<int>{a, c}));

    // a1 no longer matches, but a2 still holds "1", so a stays in the answer until a2 is removed
    // below.
    rt.set_component_value(a1, "kill_entity_after_finished", test::text_value("0"));
    EXPECT_EQ(rt.entities_with_field_value("SpriteComponent", "kill_entity_after_finished", "1"),
              (std::vector<int>{a, c}));
    rt.remove_component(a2);
    EXPECT_EQ(rt.entities_with_field_value("SpriteComponent", "kill_entity_after_finished", "1"), std::vector<int>{c});

    // Killing takes the entity out of the answers at once. a stays among the sprite holders,
    // because a1 changed its value but was not removed.
    rt.kill_entity(c);
    EXPECT_TRUE(rt.entities_with_field_value("SpriteComponent", "kill_entity_after_finished", "1").empty());
    EXPECT_EQ(rt.entities_with_component("SpriteComponent"), (std::vector<int>{a, b}));
    EXPECT_TRUE(rt.entities_with_component("NoComponent").empty());
    // The holders take the dead ones too, until they are purged.
    EXPECT_EQ(rt.component_holders("SpriteComponent"), (std::vector<int>{a, b, c}));
    EXPECT_TRUE(rt.component_holders("NoComponent").empty());
}

TEST(EntityWorldQueries, TagFileAndRadiusQueries) {
    EntityRuntime rt(nullptr, nullptr);
    const int a = rt.create_entity("");
    const int b = rt.create_entity("");
    // Written straight into the record, because an entity created without a file has no filename
    // to search.
    rt.find_entity(a)->filename = "data/entities/animals/rat.xml";
    rt.add_tag(a, "enemy");
    rt.set_transform(b, 3, 4, 0, 1, 1);
    EXPECT_EQ(rt.entities_with_tag("enemy"), std::vector<int>{a});
    EXPECT_EQ(rt.entities_with_tag("").size(), 3u);  // world_state too
    EXPECT_EQ(rt.entities_with_file_matching("animals/"), std::vector<int>{a});
    EXPECT_EQ(rt.entities_with_file_matching("").size(), 3u);
    // 65536 is the id of world_state, which sits at the origin here. b at 3, 4 is exactly 5 away,
    // so the edge of the circle counts as inside.
    EXPECT_EQ(rt.entities_in_radius(0, 0, 5, ""), (std::vector<int>{65536, a, b}));
    // Radius 0 still finds an entity that stands exactly on the point.
    EXPECT_EQ(rt.entities_in_radius(3, 4, 0, ""), std::vector<int>{b});
    // A negative radius does not empty the answer: a at distance 0 is found with -5.
    EXPECT_EQ(rt.entities_in_radius(0, 0, -5, "enemy"), std::vector<int>{a});

    std::vector<double> radii;
    // The callback runs only while a script query is switched on. The first tag lookup below
    // therefore records nothing, the second passes -1 because it has no radius, and the radius
    // query passes 7.
    rt.callbacks.materialize_projectile_twins = [&](const std::string&, double, double, double r) {
        radii.push_back(r);
    };
    rt.entities_with_tag("enemy");
    rt.set_script_query(true);
    rt.entities_with_tag("enemy");
    rt.entities_in_radius(0, 0, 7, "enemy");
    rt.set_script_query(false);
    EXPECT_EQ(radii, (std::vector<double>{-1, 7}));

    rt.kill_entity(a);
    EXPECT_TRUE(rt.entities_with_tag("enemy").empty());
}

// The tag lookups go through an index of the tagged records: it follows the
// tags a script adds and removes, a record spawned over an old one's id, and
// the purge of dead records.
TEST(EntityWorldQueries, TagLookupsFollowEveryRecordsTags) {
    const auto wak = test::make_archive({{"data/entities/rat.xml", R"(<Entity tags="enemy,mortal"/>)"},
                                         {"data/entities/stone.xml", R"(<Entity tags="prop"/>)"}});
    EntityRuntime rt(wak.get(), nullptr);
    // The id argument 0 lets the runtime choose an id; further down an existing id is passed to
    // reuse it. At x = 10 and x = 50, radius 20 separates the two rats.
    const int rat = rt.spawn_from_xml("data/entities/rat.xml", 10, 0, 0, false, nullptr);
    const int other = rt.spawn_from_xml("data/entities/rat.xml", 50, 0, 0, false, nullptr);
    EXPECT_EQ(rt.entities_with_tag("enemy"), (std::vector<int>{rat, other}));
    EXPECT_EQ(rt.entities_in_radius(0, 0, 20, "mortal"), std::vector<int>{rat});

    rt.add_tag(other, "boss");
    // Adding a tag twice and removing one that was never there must both leave the index as it
    // was.
    rt.add_tag(other, "boss");
    rt.remove_tag(rat, "enemy");
    rt.remove_tag(rat, "never_had");
    EXPECT_EQ(rt.entities_with_tag("enemy"), std::vector<int>{other});
    EXPECT_EQ(rt.entities_with_tag("boss"), std::vector<int>{other});
    // Removing "enemy" from the first rat must not disturb its other tag.
    EXPECT_EQ(rt.entities_with_tag("mortal"), (std::vector<int>{rat, other}));

    // A record spawned over the id takes its own file's tags only.
    EXPECT_EQ(rt.spawn_from_xml("data/entities/stone.xml", 10, 0, rat, false, nullptr), rat);
    EXPECT_EQ(rt.entities_with_tag("mortal"), std::vector<int>{other});
    EXPECT_EQ(rt.entities_with_tag("prop"), std::vector<int>{rat});

    // The dead rat drops out of the answers immediately, although its record is still there until
    // the purge.
    rt.kill_entity(other);
    EXPECT_TRUE(rt.entities_with_tag("boss").empty());
    // The purge happens in update as frames go by, not in kill_entity, and four frames are enough
    // for the record to go.
    for (int frame = 1; frame <= 4; ++frame) {
        rt.set_frame(frame);
        rt.update();
    }
    EXPECT_EQ(rt.find_entity(other), nullptr);
    // A tag without holders loses its whole entry instead of keeping an empty set, so tags that
    // come and go do not pile up in the index.
    EXPECT_EQ(rt.tag_index.count("boss"), 0u);
    EXPECT_EQ(rt.tag_index.count("enemy"), 0u);
    EXPECT_EQ(rt.tag_index.at("prop"), std::set<int>{rat});
}

TEST(EntityWorldQueries, WandCapacityCountsPermanentCards) {
    EntityRuntime rt(nullptr, nullptr);
    const int wand = rt.create_entity("");
    rt.create_component(wand, "AbilityComponent", {{"gun_config.deck_capacity", "6"}});
    for (int i = 0; i < 2; ++i) {
        const int card = rt.create_entity("");
        rt.create_component(card, "ItemActionComponent", {{"permanently_attached", "1"}});
        rt.add_child(wand, card);
    }
    // Each permanently attached card takes one place from the deck: 6 less 2 gives 4.
    EXPECT_EQ(rt.wand_capacity(wand), 4);
    for (int i = 0; i < 6; ++i) {
        const int card = rt.create_entity("");
        rt.create_component(card, "ItemActionComponent", {{"permanently_attached", "1"}});
        rt.add_child(wand, card);
    }
    // Now eight cards stand against a capacity of 6; the result stops at 0 and does not become -2.
    EXPECT_EQ(rt.wand_capacity(wand), 0);
    // An id that does not exist answers 0 as well.
    EXPECT_EQ(rt.wand_capacity(424242), 0);
}

}  // namespace
}  // namespace kr
