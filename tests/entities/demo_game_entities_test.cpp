// The demo game's own entity files: base chains, overrides, children and cards.
#include <gtest/gtest.h>

#include "entities/entity_runtime.h"
#include "entity_test_support.h"

namespace kr {
namespace {

struct EntityWorldDemoGame : ::testing::Test {
    static std::unique_ptr<Wak> load() {
        const auto root = std::filesystem::path(KR_TEST_SOURCE_DIR) / "testdata/game";
        std::map<std::string, std::string> files;
        for (const WakFile& f : collect_wak_files(root, {"data/entities", "data/scripts/entities"}))
            files[f.path] = std::string(f.bytes.begin(), f.bytes.end());
        return test::make_archive(files);
    }
    std::unique_ptr<Wak> wak = load();
    test::RecordingScriptHost host;
    EntityRuntime rt{wak.get(), &host};

    const ComponentRecord& first(int entity, const char* type) {
        return *rt.find_component(rt.get_components(entity, type, "", true).at(0));
    }
};

TEST_F(EntityWorldDemoGame, PlayerWithForcedIdAndChildren) {
    const int player = rt.spawn_from_xml("data/entities/player/player.xml", 100, 200, 1, true, nullptr);
    ASSERT_EQ(player, 1);
    rt.set_player(1);
    EXPECT_EQ(rt.get_tags(1), "hittable,mortal,physical,player_unit,teleportable");
    EXPECT_EQ(rt.get_name(1), "DEBUG_NAME:player");
    EXPECT_EQ(first(1, "DamageModelComponent").fields.at("max_hp"), "4");
    EXPECT_EQ(first(1, "DamageModelComponent").fields.at("damage_multipliers.fire"), "0.5");
    EXPECT_EQ(first(1, "VelocityComponent").fields.at("gravity_y"), "350");
    EXPECT_EQ(first(1, "CharacterPlatformingComponent").fields.at("run_velocity"), "154");
    EXPECT_TRUE(host.calls.empty());  // a forced id without an item runs no added scripts
    EXPECT_TRUE(rt.has_damage_received_script(1));

    const std::vector<int> kids = rt.get_children(1);
    ASSERT_EQ(kids.size(), 2u);  // the inventories are not spawned
    EXPECT_EQ(rt.get_name(kids[0]), "arm_r");
    EXPECT_EQ(rt.find_entity(kids[0])->x, 102);
    EXPECT_EQ(rt.find_entity(kids[0])->y, 195);
    EXPECT_EQ(rt.find_entity(kids[1])->y, 198);
    EXPECT_EQ(rt.next_entity_id, 65537 + 2);
}

TEST_F(EntityWorldDemoGame, CreatureBaseChainAndOverrides) {
    const int m = rt.load_entity("data/entities/animals/mossback.xml", 10, 10);
    ASSERT_NE(m, 0);
    EXPECT_EQ(rt.get_tags(m), "enemy,hittable,mortal,mossback,physical");
    const std::vector<int> sprites = rt.get_components(m, "SpriteComponent", "", true);
    ASSERT_EQ(sprites.size(), 1u);  // the shadow was removed from the base
    EXPECT_EQ(rt.find_component(sprites[0])->fields.at("image_file"), "data/entities/animals/gfx/mossback.xml");
    EXPECT_EQ(rt.find_component(sprites[0])->fields.at("z_index"), "1");
    EXPECT_EQ(first(m, "DamageModelComponent").fields.at("hp"), "4");
    EXPECT_EQ(first(m, "AnimalAIComponent").fields.at("jump_trajectories"), "20,-30,1;40,-10,2;");
    const std::vector<int> eye = rt.get_children(m);
    ASSERT_EQ(eye.size(), 1u);
    EXPECT_EQ(rt.find_entity(eye[0])->x, 13);
    EXPECT_EQ(rt.find_entity(eye[0])->y, 6);
}

TEST_F(EntityWorldDemoGame, PropItemAndWand) {
    const int crate = rt.load_entity("data/entities/props/crate.xml", 7, 8);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].file, "data/scripts/entities/crate_added.lua");
    EXPECT_TRUE(rt.get_components(crate, "LuaComponent", "", true).empty());
    EXPECT_EQ(first(crate, "PositionSeedComponent").fields.at("pos_x"), "7");

    const int flask = rt.load_entity("data/entities/items/healing_flask.xml", 0, 0);
    EXPECT_TRUE(rt.get_components(flask, "SetStartVelocityComponent", "", true).empty());
    EXPECT_EQ(first(flask, "MaterialInventoryComponent").fields.at("count_per_material_type.Material.count"), "1000");
    EXPECT_EQ(rt.get_component_value(first(flask, "ItemComponent").id, "is_pickable", true).bool_value, true);

    const int wand = rt.load_entity("data/entities/items/starter_wand.xml", 0, 0);
    const std::vector<int> cards = rt.get_children(wand);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(rt.get_name(cards[1]), "BOMB");
    EXPECT_EQ(rt.wand_capacity(wand), 4);
    EXPECT_EQ(first(wand, "AbilityComponent").fields.at("mana"), "120");
}

}  // namespace
}  // namespace kr
