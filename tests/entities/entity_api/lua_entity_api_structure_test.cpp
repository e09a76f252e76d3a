// Loading, hierarchy, names, tags and component lists of entities through the
// entity family, with an entity world and in a world-generation host.
#include <gtest/gtest.h>

#include "entity_api_fixture.h"

namespace kr::test {
namespace {

// shown is the text that show makes of the call's results: several values are joined by spaces, a
// table stands in braces with commas, and an empty text is what EntityKill gives.
struct ShowCase {
    const char* call;
    const char* shown;
};

TEST(LuaEntityApiStructure, LoadsWithoutAWorldBecomeRecordedSpawns) {
    ApiHost h(LuaHostKind::ChunkSpawn, false);
    EXPECT_EQ(h.show("EntityLoad('data/entities/kr_a.xml', 10, 20)"), "1000");
    // Coordinates are converted leniently: '1.5' is taken as 1.5, and 'x' becomes 0 without
    // failing the call or losing the record.
    EXPECT_EQ(h.show("EntityLoadCameraBound('data/entities/kr_b.xml', '1.5', 'x')"), "1001");
    // Even a call with no arguments is recorded and uses up an id.
    EXPECT_EQ(h.show("EntityLoadEndGameItem()"), "1002");
    // An ASSERT, because the reads by index below would run past the end of a shorter list.
    ASSERT_EQ(h.host.spawns.size(), 3u);
    const SpawnRecord& first = h.host.spawns[0];
    EXPECT_EQ(first.kind, 0);
    EXPECT_EQ(first.file, "data/entities/kr_a.xml");
    EXPECT_EQ(first.x, 10);
    EXPECT_EQ(first.y, 20);
    EXPECT_EQ(first.id, 1000);
    const SpawnRecord& second = h.host.spawns[1];
    EXPECT_EQ(second.kind, 0);
    EXPECT_EQ(second.x, 1.5) << "a numeric string is a number";
    EXPECT_EQ(second.y, 0) << "not a number";
    // Three loads took 1000, 1001 and 1002, so the counter stands on the next free id.
    EXPECT_EQ(h.host.next_spawn_id, 1003);
}

TEST(LuaEntityApiStructure, WithoutAWorldEveryOtherNameAnswersItsDefault) {
    ApiHost h(LuaHostKind::Gun, false);
    // The root of an entity is the argument itself here, cut toward zero: 7.9 gives 7 and -3.9
    // gives -3, where rounding down would give -4. Missing children answer nil, but missing
    // components answer an empty table, and scripts can tell the two apart.
    for (const ShowCase& c : {
             ShowCase{"EntityCreateNew('kr')", "0"},
             {"EntityGetIsAlive(1)", "false"},
             {"EntityGetParent(5)", "0"},
             {"EntityGetRootEntity(7.9)", "7"},
             {"EntityGetRootEntity(-3.9)", "-3"},
             {"EntityGetAllChildren(1)", "nil"},
             {"EntityGetName(1)", ""},
             {"EntityGetFilename(1)", ""},
             {"EntityHasTag(1, 'a')", "false"},
             {"EntityGetTags(1)", ""},
             {"EntityGetAllComponents(1)", "{}"},
             {"EntityKill(1)", ""},
             {"EntitySetName(1, 'x')", ""},
             {"EntityAddTag(1, 'x')", ""},
             {"EntityLoadToEntity('data/entities/kr_a.xml', 1)", ""},
             {"EntitySetComponentsWithTagEnabled(1, '', false)", ""},
         })
        EXPECT_EQ(h.show(c.call), c.shown) << c.call;
    // Neither EntityCreateNew nor EntityLoadToEntity may leave a spawn record behind, unlike the
    // plain loads in the test above.
    EXPECT_TRUE(h.host.spawns.empty());
}

TEST(LuaEntityApiStructure, HierarchyNamesAndTagsOnTheWorld) {
    ApiHost h;
    EntityRuntime& w = h.world;
    const int parent = w.create_entity("kr_parent");
    const int child = w.create_entity("kr_child");
    const int grandchild = w.create_entity("");
    const int bare = w.create_entity("");
    w.add_child(parent, child);
    w.add_child(child, grandchild);
    // Added as b and then a, while the expected text is "a,b", so the order of adding does not
    // show in the answer.
    w.add_tag(child, "b");
    w.add_tag(child, "a");
    const std::string p = std::to_string(parent), c = std::to_string(child), g = std::to_string(grandchild),
                      b = std::to_string(bare);
    struct Case {
        std::string call, shown;
    };
    // bare has neither children nor components, which brings out the nil and {} answers with a
    // world too. An id that does not exist, 99999, is its own root, and the top entity has parent
    // 0.
    for (const Case& k : {
             Case{"EntityGetAllChildren(" + b + ")", "nil"},
             {"EntityGetAllComponents(" + b + ")", "{}"},
             {"EntityGetAllChildren(" + p + ")", "{" + c + "}"},
             {"EntityGetParent(" + g + ")", c},
             {"EntityGetParent(" + p + ")", "0"},
             {"EntityGetRootEntity(" + g + ")", p},
             {"EntityGetRootEntity(" + p + ")", p},
             {"EntityGetRootEntity(99999)", "99999"},
             {"EntityGetTags(" + c + ")", "a,b"},
             {"EntityHasTag(" + c + ", 'a')", "true"},
             {"EntityGetName(" + c + ")", "kr_child"},
             {"EntityGetFilename(" + c + ")", ""},
         })
        EXPECT_EQ(h.show(k.call), k.shown) << k.call;

    // Killed in this frame: the record still answers, the lists leave it out.
    h.run("EntityKill(" + c + ")");
    EXPECT_EQ(h.show("EntityGetIsAlive(" + c + ")"), "false");
    EXPECT_EQ(h.show("EntityGetName(" + c + ")"), "kr_child");
    EXPECT_EQ(h.show("EntityGetTags(" + c + ")"), "a,b");
    // The killed child was the only one, so the answer falls back to nil and not to an empty
    // table.
    EXPECT_EQ(h.show("EntityGetAllChildren(" + p + ")"), "nil");

    // The child is dead by now, yet its tag can still be removed: "a,b" becomes "b" on the record
    // that remains. The results are read from the world itself, so the setters are not checked
    // through the getters of the same API.
    h.run("EntityRemoveFromParent(" + g + ") EntityAddChild(" + p + ", " + b + ") EntitySetName(" + b +
          ", 'kr_new') EntityRemoveTag(" + c + ", 'a')");
    EXPECT_EQ(w.get_parent(grandchild), 0);
    EXPECT_EQ(w.get_parent(bare), parent);
    EXPECT_EQ(w.get_name(bare), "kr_new");
    EXPECT_EQ(w.get_tags(child), "b");
    // bare was the last entity created, so the new one gets the next id. Creating another entity
    // in between would break this expectation.
    EXPECT_EQ(h.show("EntityCreateNew('kr_made')"), std::to_string(bare + 1));
    EXPECT_EQ(w.get_name(bare + 1), "kr_made");
}

TEST(LuaEntityApiStructure, RootStopsSixtyFourLevelsUp) {
    ApiHost h;
    std::vector<int> chain{h.world.create_entity("")};
    // One starting entity and 70 more make a chain of 71, each the child of the one before, which
    // is deeper than the 64 steps the walk takes.
    for (int i = 0; i < 70; ++i) {
        chain.push_back(h.world.create_entity(""));
        h.world.add_child(chain[chain.size() - 2], chain.back());
    }
    // The last index is 70, so the expected answer is chain[6] and not the true top, chain[0].
    EXPECT_EQ(h.show("EntityGetRootEntity(" + std::to_string(chain.back()) + ")"),
              std::to_string(chain[chain.size() - 1 - 64]));
}

TEST(LuaEntityApiStructure, ComponentSwitchesAndRemoval) {
    ApiHost h;
    EntityRuntime& w = h.world;
    const int e = w.create_entity("");
    const int other = w.create_entity("");
    const int tagged = w.create_component(e, "SpriteComponent", {{"_tags", "kr_glow"}});
    const int plain = w.create_component(e, "HitboxComponent", {});
    // Switched off by hand so that the listing below has one enabled and one disabled component,
    // and the empty tag later has something to switch back on.
    w.set_component_enabled(plain, false);
    const std::string es = std::to_string(e);
    EXPECT_EQ(h.show("EntityGetAllComponents(" + es + ")"),
              "{" + std::to_string(tagged) + "," + std::to_string(plain) + "}")
        << "disabled ones too";

    // The component's tag comes from the _tags attribute it was created with; plain has none and
    // is not touched by this call.
    h.run("EntitySetComponentsWithTagEnabled(" + es + ", 'kr_glow', false)");
    EXPECT_FALSE(w.is_component_enabled(tagged));
    EXPECT_FALSE(w.is_component_enabled(plain));
    h.run("EntitySetComponentsWithTagEnabled(" + es + ", '', true)");
    EXPECT_TRUE(w.is_component_enabled(tagged)) << "the empty tag selects every component";
    EXPECT_TRUE(w.is_component_enabled(plain));

    // Entity 0 owns nothing, yet the component is switched, and a nil third argument counts as
    // false.
    h.run("EntitySetComponentIsEnabled(0, " + std::to_string(tagged) + ", nil)");
    EXPECT_FALSE(w.is_component_enabled(tagged)) << "argument 1 is not read";
    // The component goes by its own id: other does not own plain, but plain still disappears from
    // the list of e.
    h.run("EntityRemoveComponent(" + std::to_string(other) + ", " + std::to_string(plain) + ")");
    EXPECT_EQ(h.show("EntityGetAllComponents(" + es + ")"), "{" + std::to_string(tagged) + "}");
}

// The two files cover both ways to get a card. action.xml has no ItemActionComponent, so one has
// to be added, while kr_spark.xml has one with a different action_id that has to be overwritten.
const std::map<std::string, std::string> kCardFiles = {
    {"data/entities/misc/custom_cards/action.xml", "<Entity><ItemComponent /></Entity>"},
    {"data/entities/misc/custom_cards/kr_spark.xml", "<Entity><ItemActionComponent action_id=\"old\" /></Entity>"},
};
// KR_SPARK stands here twice and the tests expect the file of the second entry, so the lookup must
// not settle on the first match. KR_BOLT names no file and falls back to action.xml.
constexpr const char* kActions =
    "actions = { { id = 'KR_SPARK' }, { id = 'KR_SPARK', custom_xml_file = "
    "'data/entities/misc/custom_cards/kr_spark.xml' }, { id = 'KR_BOLT' } }";

TEST(LuaEntityApiStructure, SpellCardItems) {
    ApiHost h(LuaHostKind::EntityRuntime, true, kCardFiles);
    h.run(kActions);
    struct Case {
        const char* action;
        const char* file;
    };
    for (const Case& c : {Case{"KR_SPARK", "data/entities/misc/custom_cards/kr_spark.xml"},
                          Case{"KR_BOLT", "data/entities/misc/custom_cards/action.xml"}}) {
        // std::stoi throws when the text does not start with a number, so an answer such as nil
        // ends the test here.
        const int e = std::stoi(h.show(std::string("CreateItemActionEntity('") + c.action + "', 10, 20)"));
        ASSERT_NE(e, 0) << c.action;
        EXPECT_EQ(h.world.get_filename(e), c.file);
        EXPECT_EQ(h.world.get_name(e), c.action);
        const std::vector<int> cards = h.world.get_components(e, "ItemActionComponent", "", true);
        // Exactly one card component: the one in kr_spark.xml must be reused and not doubled, and
        // the one missing from action.xml must be made.
        ASSERT_EQ(cards.size(), 1u) << c.action;
        // For KR_SPARK this also shows that the "old" value from the file is gone.
        EXPECT_EQ(h.world.get_component_value(cards[0], "action_id", false).str_value, c.action);
    }

    // The same files and actions without a world: nothing can be edited yet, so the action id has
    // to travel with the spawn record.
    ApiHost spawns(LuaHostKind::ChunkSpawn, false, kCardFiles);
    spawns.run(kActions);
    EXPECT_EQ(spawns.show("CreateItemActionEntity('KR_SPARK', 3, 4)"), "1000");
    ASSERT_EQ(spawns.host.spawns.size(), 1u);
    const SpawnRecord& r = spawns.host.spawns[0];
    EXPECT_EQ(r.file, "data/entities/misc/custom_cards/kr_spark.xml");
    ASSERT_EQ(r.components.size(), 1u);
    // The recorded type carries a leading "=", so code that searches these entries by the plain
    // component name would not match it.
    EXPECT_EQ(r.components[0].type, "=ItemActionComponent");
    EXPECT_EQ(r.components[0].attrs.at("action_id"), "KR_SPARK");
}

}  // namespace
}  // namespace kr::test
