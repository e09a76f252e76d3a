// Entities, components, tags, children and the host forwards of the entity world.
#include <gtest/gtest.h>

#include "entities/entity_runtime.h"
#include "entity_test_support.h"

namespace kr {
namespace {

// The constructor already makes one entity with one component, so ids handed out later start after
// them: the world state takes entity 65536 and component 1, and the first entity a caller creates
// is 65537. Tests below that expect fixed component ids rely on this.
TEST(EntityWorld, FreshRuntimeHasWorldStateAndNumbersFromThere) {
    EntityRuntime rt(nullptr, nullptr);
    EXPECT_EQ(rt.world_state_entity(), 65536);
    EXPECT_TRUE(rt.is_alive(65536));
    EXPECT_EQ(rt.get_name(65536), "world_state");
    EXPECT_EQ(rt.get_components(65536, "WorldStateComponent", "", false), std::vector<int>{1});
    EXPECT_EQ(rt.find_component(1)->fields.size(), 0u);  // no runtime defaults for this type
    EXPECT_EQ(rt.create_entity("a"), 65537);
}

TEST(EntityWorld, ComponentOnMissingEntityUsesNoId) {
    EntityRuntime rt(nullptr, nullptr);
    // A failed creation returns 0 and does not use up an id. Component 1 belongs to the world
    // state, so the next successful creation must give 2; a 3 here would mean the failure had
    // taken a number.
    EXPECT_EQ(rt.create_component(12345, "ItemComponent", {}), 0);
    const int e = rt.create_entity("");
    EXPECT_EQ(rt.create_component(e, "ItemComponent", {}), 2);
    EXPECT_EQ(rt.component_entity(2), e);
    EXPECT_EQ(rt.component_entity(99), 0);
    EXPECT_EQ(rt.component_type_name(99), "");
}

TEST(EntityWorld, TagsAndEnabledTextOfNewComponents) {
    EntityRuntime rt(nullptr, nullptr);
    const int e = rt.create_entity("");
    // Tag text is split at commas, each piece is trimmed and blank pieces are dropped, so " a ,
    // ,b" gives the set {a, b}. The field itself keeps the text exactly as given.
    const int a = rt.create_component(e, "SpriteComponent", {{"_tags", " a , ,b"}, {"_enabled", "0"}});
    // Of the three texts tried here just "0" switches a component off. "00" and "false" leave it
    // enabled, so the text is not read as a number or as a truth word.
    const int b = rt.create_component(e, "SpriteComponent", {{"_enabled", "00"}});
    const int c = rt.create_component(e, "SpriteComponent", {{"_enabled", "false"}});
    EXPECT_EQ(rt.find_component(a)->tags, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(rt.find_component(a)->fields.at("_tags"), " a , ,b");
    EXPECT_FALSE(rt.is_component_enabled(a));
    EXPECT_TRUE(rt.is_component_enabled(b));
    EXPECT_TRUE(rt.is_component_enabled(c));

    // An empty type or tag matches everything, and the last argument decides whether disabled
    // components are listed as well. Component a is disabled, so it shows up only with true.
    EXPECT_EQ(rt.get_components(e, "", "", false), (std::vector<int>{b, c}));
    EXPECT_EQ(rt.get_components(e, "", "", true), (std::vector<int>{a, b, c}));
    EXPECT_EQ(rt.get_components(e, "", "a", true), std::vector<int>{a});
    EXPECT_TRUE(rt.get_components(e, "", "zzz", true).empty());
    EXPECT_TRUE(rt.get_components(e, "ItemComponent", "", true).empty());

    rt.add_component_tag(b, "x");
    // Adding a tag that is already there must not lengthen the text, which stays "x" and does not
    // become "x,x".
    rt.add_component_tag(b, "x");
    rt.add_component_tag(a, "c");
    EXPECT_EQ(rt.find_component(b)->fields.at("_tags"), "x");
    // A new tag is appended to the raw text after a comma. The text is not rebuilt from the parsed
    // set, so the odd spacing survives.
    EXPECT_EQ(rt.find_component(a)->fields.at("_tags"), " a , ,b,c");
    EXPECT_TRUE(rt.component_has_tag(b, "x"));
}

TEST(EntityWorld, CountsAndIndexesFollowCreation) {
    EntityRuntime rt(nullptr, nullptr);
    const int e = rt.create_entity("");
    // The stamp is copied by value before the components are created, because the record it comes
    // from changes with them.
    const uint64_t stamp = rt.find_entity(e)->component_stamp;
    rt.create_component(e, "LuaComponent", {});
    rt.create_component(e, "LuaComponent", {});
    rt.create_component(e, "CollisionTriggerComponent", {});
    const EntityRecord* r = rt.find_entity(e);
    EXPECT_EQ(r->lua_component_count, 2);
    EXPECT_EQ(r->collision_trigger_count, 1);
    EXPECT_GT(r->component_stamp, stamp);
    // The index maps a type name to entities and the number of such components on each, so two
    // LuaComponents count as 2 under one entity.
    EXPECT_EQ(rt.type_index["LuaComponent"][e], 2);
}

TEST(EntityWorld, AddChildTakesInheritedOffsets) {
    EntityRuntime rt(nullptr, nullptr);
    const int p = rt.create_entity("p");
    rt.set_transform(p, 10, 20, 0, 1, 1);
    const int plain = rt.create_entity("plain");
    rt.set_transform(plain, 13, 25, 0, 1, 1);
    const int inh = rt.create_entity("inh");
    rt.create_component(inh, "InheritTransformComponent",
                        {{"Transform.position.x", "5"}, {"Transform.position.y", "-3"}});

    // A child without an InheritTransformComponent stays where it is, and its offset is worked out
    // from the two positions: 13 - 10 = 3 and 25 - 20 = 5.
    rt.add_child(p, plain);
    const EntityRecord* c = rt.find_entity(plain);
    EXPECT_TRUE(c->follows_parent);
    EXPECT_DOUBLE_EQ(c->offset_x, 3);
    EXPECT_DOUBLE_EQ(c->offset_y, 5);
    EXPECT_DOUBLE_EQ(c->x, 13);

    // With an InheritTransformComponent it goes the other way: the offset comes from the
    // component's fields and the child is moved to parent plus offset, 10 + 5 = 15 and 20 - 3 =
    // 17.
    rt.add_child(p, inh);
    c = rt.find_entity(inh);
    EXPECT_DOUBLE_EQ(c->x, 15);
    EXPECT_DOUBLE_EQ(c->y, 17);
    EXPECT_EQ(rt.get_children(p), (std::vector<int>{plain, inh}));

    const int orphan = rt.create_entity("");
    // A parent id that does not exist is still stored as the parent, but the child does not follow
    // it, as there is no position to follow.
    rt.add_child(999999, orphan);
    EXPECT_EQ(rt.get_parent(orphan), 999999);
    EXPECT_FALSE(rt.find_entity(orphan)->follows_parent);
}

TEST(EntityWorld, StaleLifetimeIsWrittenOnLookup) {
    EntityRuntime rt(nullptr, nullptr);
    const int e = rt.create_entity("");
    const int c = rt.create_component(e, "LifetimeComponent", {});
    for (int value : {17, -3}) {
        // The record is reached through the map, not through find_component, because the lookup is
        // what writes the cached number into the "lifetime" text and clears the stale flag. The
        // negative value checks that the sign is kept.
        ComponentRecord& rec = rt.components.at(c);
        rec.cached_lifetime = value;
        rec.lifetime_stale = true;
        EXPECT_EQ(rt.find_component(c)->fields.at("lifetime"), std::to_string(value));
        EXPECT_FALSE(rt.components.at(c).lifetime_stale);
    }
}

TEST(EntityWorld, AccessorsTagsAndMessages) {
    EntityRuntime rt(nullptr, nullptr);
    const int e = rt.create_entity("n");
    rt.add_tag(e, "b");
    rt.add_tag(e, "a");
    // Tags come back in sorted order, not in the order they were added: b went in first, yet the
    // text is "a,b".
    EXPECT_EQ(rt.get_tags(e), "a,b");
    rt.remove_tag(e, "a");
    EXPECT_FALSE(rt.has_tag(e, "a"));
    EXPECT_EQ(rt.get_tags(424242), "");
    double x = 7, y = 7, r = 7, sx = 7, sy = 7;
    EXPECT_FALSE(rt.get_transform(424242, x, y, r, sx, sy));
    // A failed lookup leaves the caller's output variables untouched, so x keeps its 7.
    EXPECT_EQ(x, 7);
    rt.print_message("title", "text", 1);
    // Taking the messages also empties the queue, which is why a second take finds nothing.
    auto taken = rt.take_messages();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_TRUE(taken[0].important);
    EXPECT_TRUE(rt.take_messages().empty());
}

TEST(EntityWorld, EmptyCallbacksGiveDefaults) {
    EntityRuntime rt(nullptr, nullptr);
    EXPECT_EQ(rt.biome_name_at(1, 2), "_EMPTY_");
    double x = 5, y = 5, w = 5, h = 5;
    EXPECT_FALSE(rt.camera_bounds(x, y, w, h));
    EXPECT_EQ(x, 5);
    EXPECT_TRUE(rt.bodies_in_box(0, 0, 1, 1).empty());
    // With no callback set, these two calls must simply return; calling an empty std::function
    // would throw.
    rt.screenshake(2, 100, 100);
    rt.inflict_damage(1, 1, "", "", "", 0, 0, 0, 0, 0, 0);

    double shaken = 0;
    rt.callbacks.screenshake = [&](double s) { shaken = s; };
    rt.callbacks.camera_bounds = [](double& cx, double& cy, double& cw, double& ch) {
        cx = 1, cy = 2, cw = 1024, ch = 576;
    };
    rt.callbacks.biome_name_at = [](double, double) { return std::string("$biome_test"); };
    rt.screenshake(2, 100, 100);
    EXPECT_EQ(shaken, 2);
    EXPECT_TRUE(rt.camera_bounds(x, y, w, h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(rt.biome_name_at(0, 0), "$biome_test");

    EntityHostHooks hooks;
    EXPECT_FALSE(hooks.fog_of_war_at);
    EXPECT_FALSE(hooks.image_dimensions);
}

TEST(EntityWorld, SetTransformTellsTheHostOnceForKnownEntities) {
    EntityRuntime rt(nullptr, nullptr);
    std::vector<std::string> seen;
    rt.callbacks.on_component_value_changed = [&](int, const std::string& t, const std::string& f) {
        seen.push_back(t + "." + f);
    };
    rt.set_transform(424242, 1, 1, 0, 1, 1);
    EXPECT_TRUE(seen.empty());
    // One call reports one change, named after the position, even though rotation and scale are
    // passed too. The unknown entity above reports nothing.
    rt.set_transform(rt.create_entity(""), 1, 1, 0, 1, 1);
    EXPECT_EQ(seen, std::vector<std::string>{"Transform.position"});
}

TEST(EntityWorld, AddComponentTellsTheHost) {
    EntityRuntime rt(nullptr, nullptr);
    std::vector<int> added;
    rt.callbacks.on_component_added = [&](int, int c) { added.push_back(c); };
    const int e = rt.create_entity("");
    // A failed add returns 0 and does not call the host, so the list below holds just the one
    // component that was really created.
    EXPECT_EQ(rt.add_component(424242, "X", {}), 0);
    const int c = rt.add_component(e, "X", {{"a", "1"}});
    EXPECT_EQ(added, std::vector<int>{c});
}

}  // namespace
}  // namespace kr
