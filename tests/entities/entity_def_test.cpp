// Entity definitions: base files, overrides, children and the cache.
#include <gtest/gtest.h>

#include "entities/entity_def.h"
#include "entity_test_support.h"

namespace kr {
namespace {

// The three sprites of base.xml differ in image_file, which lets the tests tell which of them an
// override hit, removed or left alone.
const std::map<std::string, std::string> kFiles = {
    {"data/base.xml", R"(<Entity name="base_name" tags="y,z">
        <SpriteComponent image_file="one.png"/>
        <SpriteComponent image_file="two.png"/>
        <SpriteComponent image_file="three.png"/>
        <Entity name="base_child"/>
      </Entity>)"},
    {"data/own.xml", R"(<Entity tags="x">
        <VelocityComponent/>
        <Base file="data/base.xml">
          <SpriteComponent alpha="0.5"/>
          <SpriteComponent alpha="0.25"><sub deep="1"/></SpriteComponent>
        </Base>
        <_Transform scale.x="2"/>
      </Entity>)"},
    {"data/named.xml", R"(<Entity name="own"><Base file="data/base.xml"/></Entity>)"},
    {"data/notags_base.xml", R"(<Entity><ItemComponent/></Entity>)"},
    {"data/only_own_tags.xml", R"(<Entity tags="x"><Base file="data/notags_base.xml"/></Entity>)"},
    {"data/remove.xml",
     R"(<Entity><Base file="data/base.xml"><SpriteComponent _remove_from_base="1"/></Base></Entity>)"},
    {"data/extra_override.xml",
     R"(<Entity><Base file="data/base.xml"><SpriteComponent/><SpriteComponent/><SpriteComponent/><SpriteComponent a="1"/></Base></Entity>)"},
    {"data/kids.xml", R"(<Entity>
        <Base file="data/base.xml" include_children="1"/>
        <Entity name="first"><_Transform position.x="4" position.y="-2"/></Entity>
        <Entity name="second"><ItemComponent/></Entity>
      </Entity>)"},
    {"data/nested.xml", R"(<Entity><AnimalAIComponent><a><b c="7"/></a>
        <jump_trajectories><JumpTrajectory/><JumpTrajectory x="3" lob="2"/></jump_trajectories></AnimalAIComponent></Entity>)"},
    {"data/not_entity.xml", "<Sprite/>"},
    {"data/broken.xml", "<Entity"},
};

// The cache is given a raw pointer to the archive. Members are built in order of declaration and
// destroyed in reverse, so wak has to stay above cache to outlive it.
struct EntityWorldDefs : ::testing::Test {
    std::unique_ptr<Wak> wak = test::make_archive(kFiles);
    EntityDefCache cache{wak.get()};
};

TEST_F(EntityWorldDefs, BaseTagsComeFirstAndNamesFallBack) {
    const EntityDef* own = cache.get("data/own.xml");
    ASSERT_NE(own, nullptr);
    // The file's own tag x is written on the outer element, but the tags of the base, y and z, are
    // put before it.
    EXPECT_EQ(own->tags, "y,z,x");
    // own.xml gives no name, so it takes the one of its base; named.xml below has its own and
    // keeps it.
    EXPECT_EQ(own->name, "base_name");
    EXPECT_EQ(own->scale_x, 2.0);
    // The _Transform sets scale.x alone, and the other axis stays at 1.
    EXPECT_EQ(own->scale_y, 1.0);
    EXPECT_EQ(cache.get("data/named.xml")->name, "own");
    // A base without tags must not leave an empty entry or a comma in front of x.
    EXPECT_EQ(cache.get("data/only_own_tags.xml")->tags, "x");
    // The base file is not cached under its own path by being a base.
    EXPECT_EQ(cache.defs.count("data/base.xml"), 0u);
}

TEST_F(EntityWorldDefs, OverridesPickTheKthBaseComponent) {
    const EntityDef* own = cache.get("data/own.xml");
    // One VelocityComponent and the three sprites of the base. The overrides are merged into those
    // sprites and add none.
    ASSERT_EQ(own->components.size(), 4u);
    EXPECT_EQ(own->components[0].type, "VelocityComponent");
    // Overrides are matched by type and position: the first SpriteComponent inside Base goes to
    // one.png, the second to two.png, and three.png has no partner and stays as it was.
    EXPECT_EQ(own->components[1].attrs.at("alpha"), "0.5");
    EXPECT_EQ(own->components[2].attrs.at("alpha"), "0.25");
    EXPECT_EQ(own->components[2].attrs.at("sub.deep"), "1");
    EXPECT_EQ(own->components[3].attrs.count("alpha"), 0u);
    EXPECT_EQ(own->components[3].attrs.at("image_file"), "three.png");

    const EntityDef* removed = cache.get("data/remove.xml");
    // The single override is the first of its type, so it takes out one.png, and two.png moves up
    // to index 0.
    ASSERT_EQ(removed->components.size(), 2u);
    EXPECT_EQ(removed->components[0].attrs.at("image_file"), "two.png");

    const EntityDef* extra = cache.get("data/extra_override.xml");
    ASSERT_EQ(extra->components.size(), 3u);  // a Base element cannot add components
    // The fourth override has no fourth sprite in the base to go to, so its attribute a must not
    // turn up anywhere.
    for (const ComponentDef& c : extra->components) EXPECT_EQ(c.attrs.count("a"), 0u);
}

TEST_F(EntityWorldDefs, ChildrenByIndexAndIncludedBaseChildren) {
    const EntityDef* kids = cache.get("data/kids.xml");
    ASSERT_EQ(kids->children.size(), 3u);
    // A key is the file path, "#c" and an index. The included child comes first and keeps the key
    // of the base file, so the file's own children start at index 1.
    EXPECT_EQ(kids->children[0].key, "data/base.xml#c0");
    EXPECT_EQ(kids->children[1].key, "data/kids.xml#c1");
    EXPECT_EQ(kids->children[1].name, "first");
    EXPECT_EQ(kids->children[1].x, 4);
    EXPECT_EQ(kids->children[1].y, -2);
    EXPECT_EQ(cache.get("data/kids.xml#c2")->components.at(0).type, "ItemComponent");
    EXPECT_EQ(cache.get("data/own.xml")->children.size(), 0u);  // not included without include_children

    // An empty cache, so the child's key is asked for before its file has been loaded.
    EntityDefCache fresh(wak.get());
    const EntityDef* second = fresh.get("data/kids.xml#c2");  // loads the parent first
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->key, "data/kids.xml#c2");
    EXPECT_EQ(fresh.get("data/kids.xml#c5"), nullptr);
    // A child index past the end is null like a failed file, but it leaves no entry, unlike the
    // paths in FailuresAreNullAndRemembered.
    EXPECT_EQ(fresh.defs.count("data/kids.xml#c5"), 0u);
}

TEST_F(EntityWorldDefs, NestedAttributesFlatten) {
    const ComponentDef& ai = cache.get("data/nested.xml")->components.at(0);
    EXPECT_EQ(ai.attrs.at("a.b.c"), "7");
    // Each JumpTrajectory becomes three numbers and a semicolon. Without attributes it gives
    // 0,0,1; with x="3" and lob="2" the first and third change, which gives 3,0,2.
    EXPECT_EQ(ai.attrs.at("jump_trajectories"), "0,0,1;3,0,2;");
}

TEST_F(EntityWorldDefs, FailuresAreNullAndRemembered) {
    // Three ways to fail: no such file, a root element that is not Entity, and XML that cannot be
    // parsed.
    for (const char* path : {"data/missing.xml", "data/not_entity.xml", "data/broken.xml"}) {
        EXPECT_EQ(cache.get(path), nullptr) << path;
        // The failure is stored as an entry under the path, so an entry in defs does not mean that
        // a definition exists.
        ASSERT_EQ(cache.defs.count(path), 1u) << path;
    }
    // Once failed, the archive is not asked again: even a later override is not seen.
    wak->set_override("data/missing.xml", std::vector<uint8_t>{'<', 'E', 'n', 't', 'i', 't', 'y', '/', '>'});
    EXPECT_EQ(cache.get("data/missing.xml"), nullptr);
    // The memory of a failure belongs to one cache; a new one asks the archive again and finds the
    // override.
    EntityDefCache fresh(wak.get());
    EXPECT_NE(fresh.get("data/missing.xml"), nullptr);
}

TEST_F(EntityWorldDefs, ValueReadersAndFilters) {
    ComponentDef c;
    c.type = "SpriteComponent";
    c.attrs = {{"empty", ""}, {"n", "2.5"}, {"image_file", "data/ui_gfx/inventory/item_bg_purple.png"}};
    // An attribute that is present but empty counts as given, so the default "d" is not used.
    EXPECT_EQ(component_def_value(c, "empty", "d"), "");
    EXPECT_EQ(component_def_value(c, "missing", "d"), "d");
    // The same rule for numbers: the empty text reads as 0 and not as the default 9, which is left
    // for a missing component or attribute.
    EXPECT_EQ(component_def_float(&c, "empty", 9), 0.0f);
    EXPECT_EQ(component_def_float(&c, "n", 9), 2.5f);
    EXPECT_EQ(component_def_float(nullptr, "n", 9), 9.0f);
    std::vector<ComponentDef> list{c};
    EXPECT_FALSE(lacks_item_background_sprite(list.begin(), list.end()));
    EXPECT_TRUE(lacks_sprite_replace(list.begin(), list.end()));
    // The stored text already reads as 2.5, so it is left alone; a rewrite would have made it
    // "2.500000". The next call changes the value, and the text then gets six decimals.
    set_float_attribute(list[0].attrs, "n", 2.5f);
    EXPECT_EQ(list[0].attrs.at("n"), "2.5");
    set_float_attribute(list[0].attrs, "n", 3.0f);
    EXPECT_EQ(list[0].attrs.at("n"), "3.000000");
}

}  // namespace
}  // namespace kr
