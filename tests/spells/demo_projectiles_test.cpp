// The demo game's projectiles as the kind cache compiles them from the packed
// archive: the spark, the ember, the stone wall, the spark of the homing card,
// and the explosion pictures of every radius tier.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/material_document.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "lua/script_loading.h"
#include "spells/gun_runtime.h"
#include "spells/projectile_kinds.h"
#include "spells/shot.h"
#include "spells/shot_modifier_row.h"
#include "spells/sprite_cache.h"

namespace kr {
namespace {

struct DemoKinds {
    Wak wak{std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"};
    MaterialTable materials;
    EntityDefCache defs{&wak};
    SpriteCache sprites{wak};
    ProjectileKinds kinds{wak, defs};

    DemoKinds() {
        materials.load(assemble_material_document(wak, {}));
        install_material_queries(sprites, materials);
        kinds.sprite_cache = &sprites;
    }
};

// Whether a picture has frames of a size and an opaque pixel in its first frame.
bool has_opaque_first_frame(const SpriteFrames& s) {
    if (s.width <= 0 || s.height <= 0 || s.pixels.size() < size_t(s.width * s.height * s.frames)) return false;
    for (int i = 0; i < s.width * s.height; ++i)
        if ((s.pixels[size_t(i)] >> 24) >= 0x80) return true;
    return false;
}

TEST(ProjectileKinds, DemoSparkEmberAndStoneWall) {
    DemoKinds d;

    const ProjectileKind& spark = d.kinds.get("data/entities/projectiles/kr_spark.xml");
    EXPECT_EQ(spark.file, "data/entities/projectiles/kr_spark.xml");
    EXPECT_FLOAT_EQ(spark.speed_min, 300.0f / 60);
    EXPECT_FLOAT_EQ(spark.speed_max, 300.0f / 60);
    EXPECT_EQ(spark.gravity_y, 0.0f);
    EXPECT_EQ(spark.lifetime, 60);
    EXPECT_FLOAT_EQ(spark.damage, 5.0f);
    EXPECT_TRUE(spark.on_collision_die);
    EXPECT_TRUE(spark.explodes);
    EXPECT_EQ(spark.explosion_radius, 4.0f);
    // Its blast carves the demo's rock (durability 8) and soil (3).
    EXPECT_GE(spark.max_durability_to_destroy, 8.0f);
    EXPECT_FALSE(spark.needs_cpu_twin);
    EXPECT_EQ(spark.sprite_width, 5);
    EXPECT_EQ(spark.sprite_height, 3);
    EXPECT_EQ(spark.sprite_frame_count, 2);
    ASSERT_EQ(spark.sprite_pixels.size(), 2u * 5 * 3);
    EXPECT_NE(spark.colour, ProjectileKind{}.colour);  // an opaque pixel in the first frame gave the colour
    EXPECT_TRUE(spark.additive);
    EXPECT_TRUE(spark.explosion_anim.visible);
    EXPECT_NE(spark.explosion_anim.sprite, nullptr);

    const ProjectileKind& ember = d.kinds.get("data/entities/projectiles/kr_ember.xml");
    EXPECT_FLOAT_EQ(ember.speed_min, 3.0f);
    EXPECT_FLOAT_EQ(ember.speed_max, 3.0f);
    EXPECT_GT(ember.gravity_y, 0.0f);
    EXPECT_TRUE(ember.explodes);
    EXPECT_EQ(ember.explosion_radius, 10.0f);
    EXPECT_EQ(ember.create_cell_material, "fire");
    EXPECT_GT(ember.create_cell_probability, 0.0f);
    EXPECT_TRUE(ember.light.enabled);
    EXPECT_GT(ember.light.radius, 0.0f);
    ASSERT_EQ(ember.emitters.size(), 1u);
    EXPECT_EQ(ember.emitters[0].material, "spark");
    EXPECT_EQ(ember.emitters[0].colour, d.sprites.material_colour("spark"));
    EXPECT_GT(ember.emitters[0].count_max, 0);
    EXPECT_EQ(ember.sprite_frame_count, 2);
    EXPECT_FALSE(ember.sprite_pixels.empty());
    EXPECT_TRUE(ember.explosion_anim.visible);
    EXPECT_EQ(ember.explosion_anim.cell_colour, d.sprites.material_colour("fire"));

    // No ProjectileComponent: a body that stands where it is cast.
    const ProjectileKind& wall = d.kinds.get("data/entities/projectiles/kr_stone_wall.xml");
    EXPECT_EQ(wall.file, "data/entities/projectiles/kr_stone_wall.xml");
    EXPECT_TRUE(wall.no_projectile_component);
    EXPECT_EQ(wall.speed_min, 0.0f);
    EXPECT_EQ(wall.speed_max, 0.0f);
    EXPECT_EQ(wall.gravity_y, 0.0f);
    EXPECT_EQ(wall.damage, 0.0f);
    EXPECT_EQ(wall.explosion_radius, 20.0f);
    EXPECT_FALSE(wall.explodes);
    EXPECT_FALSE(wall.on_collision_die);
    EXPECT_EQ(wall.lifetime, 240);
    EXPECT_FALSE(wall.needs_cpu_twin);
}

// The homing card puts the homing entity into the next card's shot; its
// spark then homes, and stays a projectile of the GPU alone.
TEST(ProjectileKinds, DemoHomingCardMakesTheSparkHome) {
    DemoKinds d;
    const EntityDef* def = d.defs.get("data/entities/misc/kr_homing.xml");
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(extra_entity_is_gpu_only(*def));

    mark_scripts_changed();  // scripts of the same paths from earlier tests
    EntityRuntime world(&d.wak, nullptr);
    GunRuntime gun(d.wak, world);
    ASSERT_TRUE(gun.ready()) << gun.error();
    const int wand = world.create_entity("wand");
    world.add_component(wand, "AbilityComponent", {{"mana", "100"}});
    for (const char* id : {"KR_HOMING", "KR_SPARK"}) world.add_gun_action(wand, id, false);
    ASSERT_TRUE(gun.equip(wand));
    ShotResult r;
    ASSERT_TRUE(gun.fire(0, r));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.played_actions, (std::vector<std::string>{"KR_HOMING", "KR_SPARK"}));
    ASSERT_EQ(r.shot.projectiles.size(), 1u);

    const ProjectileKind& plain = d.kinds.get(r.shot.projectiles[0].file);
    const ProjectileKind& homing = d.kinds.get_with_modifiers(r.shot.projectiles[0], shot_modifier_text(r.shot));
    EXPECT_NE(&homing, &plain);
    EXPECT_FALSE(plain.homing);
    EXPECT_TRUE(homing.homing);
    EXPECT_EQ(homing.detect_distance, 120.0f);
    EXPECT_FLOAT_EQ(homing.homing_velocity_multiplier, 0.85f);
    EXPECT_FLOAT_EQ(homing.max_turn_rate, 0.08f);
    EXPECT_EQ(homing.target_tags, 512u);  // "mortal"
    EXPECT_FALSE(homing.needs_cpu_twin);
    EXPECT_EQ(homing.speed_max, plain.speed_max);
}

// A shot's extra radius on the spark reaches every tier of explosion
// pictures; each tier's file is a strip of frames with an opaque first frame.
TEST(ProjectileKinds, DemoExplosionPicturesOfEveryTier) {
    DemoKinds d;
    const ProjectileKind& spark = d.kinds.get("data/entities/projectiles/kr_spark.xml");
    struct Tier {
        float radius_add;  // the spark's own radius is 4
        const char* file;
    };
    for (const Tier& t : {Tier{4, "data/particles/explosion_008.xml"}, Tier{8, "data/particles/explosion_012.xml"},
                          Tier{12, "data/particles/explosion_032.xml"}, Tier{28, "data/particles/explosion_064.xml"},
                          Tier{60, "data/particles/explosion_128.xml"}}) {
        SCOPED_TRACE(t.file);
        const SpriteFrames* picture = d.sprites.sprite(t.file, "");
        ASSERT_NE(picture, nullptr);
        EXPECT_GT(picture->frames, 1);
        EXPECT_TRUE(has_opaque_first_frame(*picture));

        const ProjectileKind* variant = d.kinds.with_explosion_add(&spark, t.radius_add, 0);
        ASSERT_NE(variant, nullptr);
        EXPECT_EQ(variant->explosion_anim.sprite, picture);
        EXPECT_TRUE(variant->explosion_anim.visible);
        EXPECT_EQ(variant->explosion_anim.radius, 4 + t.radius_add);
        EXPECT_EQ(variant->explosion_anim.sprite_colour, average_colour(picture));
        EXPECT_NE(variant->explosion_anim.sprite_colour, 0xFFFFB040u);  // not the fallback of an empty frame

        const EffectAnim anim = d.sprites.explosion_anim({{"config_explosion.explosion_radius", "20"},
                                                          {"config_explosion.explosion_sprite", t.file}});
        EXPECT_EQ(anim.sprite, picture);
        EXPECT_TRUE(anim.visible);
    }
}

}  // namespace
}  // namespace kr
