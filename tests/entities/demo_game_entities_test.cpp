// The demo game's own entity files: base chains, overrides, children and
// cards; and its start entities as the GPU entity table makes them from the
// packed game with its generated pictures.
#include <gtest/gtest.h>

#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entity_test_support.h"

namespace kr {
namespace {

// Runs the demo game's entity files through two loaders. The first fixture packs the source files
// into an in-memory archive and spawns them in an EntityRuntime whose script host records calls,
// so the tests can inspect tags, component fields, children and added scripts. The second opens
// the packed data.wak and spawns into a GpuEntityTable, checking records, sprites, lights and
// atlas pixels. Each test starts with a new fixture but keeps what it spawns, so counts and ids
// depend on the order of spawns within it.
struct EntityWorldDemoGame : ::testing::Test {
    static std::unique_ptr<Wak> load() {
        const auto root = std::filesystem::path(KR_TEST_SOURCE_DIR) / "testdata/game";
        std::map<std::string, std::string> files;
        for (const WakFile& f : collect_wak_files(root, {"data/entities", "data/scripts/entities"}))
            files[f.path] = std::string(f.bytes.begin(), f.bytes.end());
        return test::make_archive(files);
    }
    // The order matters: rt takes the archive and the address of host, so both are declared before
    // it and outlive it.
    std::unique_ptr<Wak> wak = load();
    test::RecordingScriptHost host;
    EntityRuntime rt{wak.get(), &host};

    // at(0) throws when the entity has no component of that type, so a missing one fails the test
    // instead of reading past the end of the list.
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
    // Fields hold text, so numbers are compared as strings, and nested members have dotted keys
    // such as damage_multipliers.fire.
    EXPECT_EQ(first(1, "DamageModelComponent").fields.at("max_hp"), "4");
    EXPECT_EQ(first(1, "DamageModelComponent").fields.at("damage_multipliers.fire"), "0.5");
    EXPECT_EQ(first(1, "VelocityComponent").fields.at("gravity_y"), "350");
    EXPECT_EQ(first(1, "CharacterPlatformingComponent").fields.at("run_velocity"), "154");
    EXPECT_TRUE(host.calls.empty());  // a forced id without an item runs no added scripts
    EXPECT_TRUE(rt.has_damage_received_script(1));

    const std::vector<int> kids = rt.get_children(1);
    ASSERT_EQ(kids.size(), 2u);  // the inventories are not spawned
    EXPECT_EQ(rt.get_name(kids[0]), "arm_r");
    // A child's position is the parent's plus an offset: 100 + 2 and 200 - 5.
    EXPECT_EQ(rt.find_entity(kids[0])->x, 102);
    EXPECT_EQ(rt.find_entity(kids[0])->y, 195);
    EXPECT_EQ(rt.find_entity(kids[1])->y, 198);
    // The forced id 1 does not advance the counter; the two children took 65537 and 65538.
    EXPECT_EQ(rt.next_entity_id, 65537 + 2);
}

TEST_F(EntityWorldDemoGame, CreatureBaseChainAndOverrides) {
    const int m = rt.load_entity("data/entities/animals/mossback.xml", 10, 10);
    ASSERT_NE(m, 0);
    // Tags come back as one comma-separated list in alphabetical order, so the expected text must
    // be sorted too.
    EXPECT_EQ(rt.get_tags(m), "enemy,hittable,mortal,mossback,physical");
    const std::vector<int> sprites = rt.get_components(m, "SpriteComponent", "", true);
    ASSERT_EQ(sprites.size(), 1u);  // the shadow was removed from the base
    EXPECT_EQ(rt.find_component(sprites[0])->fields.at("image_file"), "data/entities/animals/gfx/mossback.xml");
    EXPECT_EQ(rt.find_component(sprites[0])->fields.at("z_index"), "1");
    EXPECT_EQ(first(m, "DamageModelComponent").fields.at("hp"), "4");
    EXPECT_EQ(first(m, "AnimalAIComponent").fields.at("jump_trajectories"), "20,-30,1;40,-10,2;");
    const std::vector<int> eye = rt.get_children(m);
    ASSERT_EQ(eye.size(), 1u);
    // The parent is at (10, 10), so the offset of this child is (3, -4).
    EXPECT_EQ(rt.find_entity(eye[0])->x, 13);
    EXPECT_EQ(rt.find_entity(eye[0])->y, 6);
}

TEST_F(EntityWorldDemoGame, PropItemAndWand) {
    const int crate = rt.load_entity("data/entities/props/crate.xml", 7, 8);
    // Holds because the crate is the first entity loaded: host.calls gathers the script calls of
    // the whole test.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].file, "data/scripts/entities/crate_added.lua");
    // The script has run once on being added, and its component does not stay on the entity.
    EXPECT_TRUE(rt.get_components(crate, "LuaComponent", "", true).empty());
    // The spawn position is written into the component as text.
    EXPECT_EQ(first(crate, "PositionSeedComponent").fields.at("pos_x"), "7");

    const int flask = rt.load_entity("data/entities/items/healing_flask.xml", 0, 0);
    EXPECT_TRUE(rt.get_components(flask, "SetStartVelocityComponent", "", true).empty());
    EXPECT_EQ(first(flask, "MaterialInventoryComponent").fields.at("count_per_material_type.Material.count"), "1000");
    // get_component_value gives a typed value, here a bool, where fields holds text.
    EXPECT_EQ(rt.get_component_value(first(flask, "ItemComponent").id, "is_pickable", true).bool_value, true);

    const int wand = rt.load_entity("data/entities/items/starter_wand.xml", 0, 0);
    const std::vector<int> cards = rt.get_children(wand);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(rt.get_name(cards[1]), "KR_EMBER");
    // Capacity is not the number of cards: this wand has two card children and a capacity of 4.
    EXPECT_EQ(rt.wand_capacity(wand), 4);
    EXPECT_EQ(first(wand, "AbilityComponent").fields.at("mana"), "120");
}

TEST_F(EntityWorldDemoGame, EnginePlayerFileDrawsItsOwnFigure) {
    const int player = rt.spawn_from_xml("data/entities/player.xml", 256, 760, 1, true, nullptr);
    ASSERT_EQ(player, 1);
    EXPECT_EQ(rt.get_name(1), "DEBUG_NAME:player");
    EXPECT_EQ(rt.get_tags(1), "hittable,mortal,physical,player_unit,teleportable");
    const std::vector<int> sprites = rt.get_components(1, "SpriteComponent", "", true);
    ASSERT_EQ(sprites.size(), 1u);  // the base creature's body and shadow were removed
    EXPECT_EQ(rt.find_component(sprites[0])->fields.at("image_file"), "data/entities/player/gfx/player.xml");
    EXPECT_EQ(first(1, "CharacterDataComponent").fields.at("mass"), "1.2");
    // The same -12 and 3 appear in the player's box in StartEntitiesByKind, so a change to the
    // player's file has to be followed in both tests.
    EXPECT_EQ(first(1, "CharacterDataComponent").fields.at("collision_aabb_min_y"), "-12");
    EXPECT_EQ(first(1, "HitboxComponent").fields.at("aabb_max_y"), "3");
    EXPECT_TRUE(rt.has_damage_received_script(1));
    const std::vector<int> kids = rt.get_children(1);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(rt.get_name(kids[0]), "arm_r");
    EXPECT_EQ(rt.get_name(kids[1]), "cape");
    EXPECT_EQ(rt.get_name(kids[2]), "kr_wanderer_mark");  // its icon in the HUD and over the head
}

// Reads the packed archive from disk, so data.wak must have been built before these tests run. wak
// comes before table, which is given its address.
struct DemoGameGpuTable : ::testing::Test {
    Wak wak{std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"};
    GpuEntityTable table{&wak};

    // The results point into table.sprites, and a later spawn that grows the list can invalidate
    // them, so call this again after each spawn.
    std::vector<const SpriteInstance*> sprites_of(int slot) const {
        std::vector<const SpriteInstance*> out;
        for (const SpriteInstance& s : table.sprites)
            if (s.slot == slot) out.push_back(&s);
        return out;
    }
};

// The player, the creatures and the flask that the demo world places at the
// start: their kind, box and sprites; creatures walk with a strip of their own.
TEST_F(DemoGameGpuTable, StartEntitiesByKind) {
    struct Case {
        const char* file;
        bool player;
        EntityKind kind;
        int32_t flags;
        EntVec4 box;
        int stand_frames, walk_frames;  // walk 0: the stand image walks too
    };
    const Case cases[] = {
        {"data/entities/player.xml", true, EntityKind::player, ent_flag::swims, {-3, 3, -12, 3}, 2, 4},
        {"data/entities/animals/kr_slime.xml",
         false,
         EntityKind::walker,
         ent_flag::can_jump | ent_flag::swims,
         {-5, 5, -5, 2},
         2,
         4},
        {"data/entities/animals/kr_bat.xml", false, EntityKind::flyer, ent_flag::can_fly, {-4, 4, -3, 3}, 4, 4},
        {"data/entities/items/kr_flask.xml", false, EntityKind::body, 0, {-4, 4, -5, 5}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int slot = table.spawn_from_xml({c.file, 300, 700, {}}, c.player, false);
        // Has to be fatal: a negative slot cast to size_t would index far outside ents.
        ASSERT_GE(slot, 0);
        const EntityState& e = table.ents[size_t(slot)];
        EXPECT_EQ(e.st.x, int32_t(c.kind));
        // The mask keeps the three movement flags, so another flag in st.w does not fail the case.
        EXPECT_EQ(e.st.w & (ent_flag::can_jump | ent_flag::can_fly | ent_flag::swims), c.flags);
        EXPECT_EQ(e.box.x, c.box.x);
        EXPECT_EQ(e.box.y, c.box.y);
        EXPECT_EQ(e.box.z, c.box.z);
        EXPECT_EQ(e.box.w, c.box.w);
        const std::vector<const SpriteInstance*> sprites = sprites_of(slot);
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ(sprites[0]->stand.frames, c.stand_frames);
        if (c.walk_frames) {
            // The walk strip is a picture of its own elsewhere in the atlas but has the same width
            // as the standing one, even where the frame counts differ, as 2 and 4 for the slime.
            EXPECT_NE(sprites[0]->walk.offset, sprites[0]->stand.offset);
            EXPECT_EQ(sprites[0]->walk.frames, c.walk_frames);
            EXPECT_EQ(sprites[0]->walk.width, sprites[0]->stand.width);
        } else {
            EXPECT_EQ(sprites[0]->walk.offset, sprites[0]->stand.offset);
        }
    }
    // One table serves all the cases, so this counts the lights of all their spawns together.
    ASSERT_EQ(table.lights.size(), 1u);  // the bat's
    EXPECT_EQ(table.lights[0].radius, 48);
    EXPECT_EQ(table.placeholders, 0);
}

// The player's figure is drawn mostly in the marker colour that no material
// has, so that a picture of the world shows where the player is.
TEST_F(DemoGameGpuTable, PlayerFigureInTheMarkerColour) {
    const int slot = table.spawn_from_xml({"data/entities/player.xml", 0, 0, {}}, true, false);
    const std::vector<const SpriteInstance*> sprites = sprites_of(slot);
    ASSERT_EQ(sprites.size(), 1u);
    const SpriteImage& img = sprites[0]->stand;
    size_t opaque = 0, marker = 0;
    // Covers one block of width by height pixels from the picture's offset. The frame count is
    // left out, so one frame stands for the figure.
    for (int i = 0; i < img.width * img.height; ++i) {
        const uint32_t px = table.atlas[size_t(img.offset + i)];
        // The shift binds tighter than the comparison, so this adds 1 for each pixel whose alpha
        // is not zero.
        opaque += px >> 24 != 0;
        marker += px == 0xFFFF30D0u;
    }
    // More than 70 percent, in whole numbers: of 100 opaque pixels at least 71 must have the
    // marker colour. An empty picture fails too, since 0 > 0 is false.
    EXPECT_GT(marker * 10, opaque * 7) << marker << " of " << opaque;
}

// The rope hangs one sprite from each of its points, its first point pinned
// where the cavern script placed it.
TEST_F(DemoGameGpuTable, RopePinnedWhereItIsPlaced) {
    // This component comes with the spawn entry, not from the rope's file. It ties point 0 to
    // (372, 696), the same place as the spawn position.
    ComponentDef pin;
    pin.type = "VerletWorldJointComponent";
    pin.attrs = {{"verlet_point_index", "0"}, {"world_position.x", "372"}, {"world_position.y", "696"}};
    const int head = table.spawn_from_xml({"data/entities/props/kr_rope.xml", 372, 696, {pin}}, false, false);
    ASSERT_GE(head, 0);
    const EntityState& e = table.ents[size_t(head)];
    // The head slot describes the whole rope and is told apart by this marker: ex.x is the number
    // of points and ex2 the pinned position. The 8 points take the slots right after it, head + 1
    // to head + 8, and carry the sprites.
    EXPECT_EQ(e.ex.w, kVerletHeadMarker);
    EXPECT_EQ(e.ex.x, 8);
    EXPECT_EQ(e.ex4.x, 3);
    EXPECT_EQ(e.ex2.x, 372);
    EXPECT_EQ(e.ex2.y, 696);
    EXPECT_TRUE(sprites_of(head).empty());
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(sprites_of(head + i).size(), 1u) << "point " << i;
}

// Every picture that an entity file of the demo game names is in the packed
// game: each sprite component and physics image shape makes a sprite, and so
// does each sprite component of a limb boss's limbs (one leg segment each).
TEST_F(DemoGameGpuTable, EveryNamedPictureLoads) {
    size_t files = 0;
    for (const WakEntry& entry : wak.entries) {
        const std::string& path = entry.path;
        // Keeps the XML files under data/entities/ that are not in a gfx folder. The length test
        // must come before compare, because size() - 4 would wrap around for a shorter path and
        // compare would throw.
        if (path.rfind("data/entities/", 0) != 0 || path.find("/gfx/") != std::string::npos || path.size() < 4 ||
            path.compare(path.size() - 4, 4, ".xml") != 0)
            continue;
        SCOPED_TRACE(path);
        const EntityDef* def = table.defs.get(path);
        ASSERT_NE(def, nullptr);
        size_t pictures = def->components_of_type("PhysicsImageShapeComponent").size();
        // Adds to pictures by reference, for the entity itself and then for its limbs. A sprite
        // component without an image_file counts as 0.
        auto count_sprites = [&](const EntityDef& of) {
            for (const ComponentDef* c : of.components_of_type("SpriteComponent"))
                pictures += component_def_value(*c, "image_file", "").empty() ? 0 : 1;
        };
        count_sprites(*def);
        // Limbs are looked up among the direct children. A child without a definition or without
        // an IKLimbComponent adds nothing to the expected count.
        if (def->first_component("LimbBossComponent"))
            for (const ChildDef& child : def->children)
                if (const EntityDef* limb = table.defs.get(child.key); limb && limb->first_component("IKLimbComponent"))
                    count_sprites(*limb);
        // The table keeps the sprites of the files before, so each file is judged by the growth
        // alone.
        const size_t before = table.sprites.size();
        table.spawn_from_xml({path, 0, 0, {}}, path == "data/entities/player.xml", false);
        EXPECT_EQ(table.sprites.size() - before, pictures);
        ++files;
    }
    // Without this, a filter that matched nothing would let the test pass with no file checked.
    EXPECT_GE(files, 10u);
    EXPECT_EQ(table.placeholders, 0);
}

}  // namespace
}  // namespace kr
