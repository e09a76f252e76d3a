// Projectile kinds: the record, compiling entity templates, modifiers,
// explosion variants, template keys, the template readers and the sprite cache.
#include <gtest/gtest.h>

#include <cmath>

#include "data/material_table.h"
#include "data/xml.h"
#include "entities/entity_def.h"
#include "entities/entity_test_support.h"
#include "spells/projectile_kinds.h"
#include "spells/shot.h"
#include "spells/sprite_cache.h"
#include "spells/template_readers.h"

namespace kr {
namespace {

// Colours are packed as 0xAARRGGBB. kClear is white with zero alpha, so an average that wrongly
// counted a clear pixel beside a red one would come out pink instead of kRed.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kClear = 0x00FFFFFFu;

// Both arguments go into the XML unescaped, so the tags must not contain a double quote and the
// body must already be well-formed elements.
std::string entity(const std::string& body, const std::string& tags = "") {
    return "<Entity tags=\"" + tags + "\">" + body + "</Entity>";
}

// A sprite sheet of two 2x1 frames: the first half red and half clear, the second blue.
const std::string kSheetXml =
    R"(<Sprite filename="data/sheet.png" offset_x="1" offset_y="2" default_animation="fly">)"
    R"(<RectAnimation name="fly" pos_x="0" pos_y="0" frame_width="2" frame_height="1" frame_count="2")"
    R"( frames_per_row="1" frame_wait="0.05"/></Sprite>)";

// Holds a small in-memory archive and the caches that read from it. A test asks kinds for a record
// by path, or hands compile() a template text, and then inspects the returned record. That record
// stays in kinds, so a reference to it is good for as long as the fixture lives.
struct KindsFixture {
    // The attribute values are chosen so that conversions give round results, and each picture
    // tells a right choice from a wrong one by its colour. The two explosion files under
    // data/particles are the ones the explosion variants look up by path.
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/sheet.png", test::png_file(2, 2, {kRed, kClear, kBlue, kBlue})},
        {"data/sheet.xml", kSheetXml},
        {"data/clear_then_red.png", test::png_file(1, 2, {kClear, kRed})},
        {"data/particles/explosion_128.xml",
         R"(<Sprite filename="data/sheet.png"><RectAnimation name="a" frame_width="2" frame_height="1"/></Sprite>)"},
        {"data/particles/explosion_064.xml",
         R"(<Sprite filename="data/clear_then_red.png"><RectAnimation name="a" frame_width="1" frame_height="1")"
         R"( frame_count="2"/></Sprite>)"},
        {"data/plain.xml", entity(R"(<ProjectileComponent damage="0.5" speed_min="120" speed_max="240">)"
                                  R"(<config_explosion explosion_radius="20" damage="3"/></ProjectileComponent>)"
                                  R"(<VelocityComponent gravity_y="36"/>)"
                                  R"(<SpriteComponent image_file="data/sheet.xml"/>)",
                                  "projectile")},
        {"data/other.xml", entity(R"(<ProjectileComponent damage="9"/>)")},
        {"data/extra_light.xml",
         entity(R"(<LightComponent r="10" g="20" b="30" radius="40"/><HomingComponent target_tag="prey"/>)")},
        {"data/scripted_extra.xml",
         entity(R"(<LuaComponent script_source_file="data/bounce.lua" script_source_file_x=""/>)")},
        {"data/bounce.lua", "local vars = {}\nvars.bounce_fx_file = \"data/fx/bounce.xml\"\n"},
    });
    // Declaration order matters here: members are built from top to bottom and destroyed in
    // reverse. The archive must come before the caches made from it, and defs before kinds.
    EntityDefCache defs{wak.get()};
    SpriteCache sprites{*wak};
    ProjectileKinds kinds{*wak, defs};

    // The sprite cache is attached after construction because it is an optional pointer; the
    // Modifiers test sets it to null to see what compiles without it.
    KindsFixture() { kinds.sprite_cache = &sprites; }

    // Compiles a template text under its own key.
    const ProjectileKind& compile(const std::string& key, const std::string& text) {
        // The key must be set before parsing, since parse_from_text passes def.key on to the
        // entity parser. Use a new key for each text: a key that is already stored returns the old
        // record and ignores the new template.
        EntityDef def;
        def.key = key;
        // This has to be an EXPECT, because ASSERT macros return without a value and so do not
        // build in a function that returns a reference. A text that fails to parse is reported,
        // and compile still runs on whatever def holds.
        EXPECT_TRUE(parse_from_text(text, def)) << text;
        return kinds.compile(key, def, "");
    }
    bool parse_from_text(const std::string& text, EntityDef& def) {
        // The null check comes first, so a text that gives no root element returns false instead
        // of being dereferenced.
        auto root = parse_xml(text);
        return root && parse_entity_element(defs, *root, def.key, def, 0);
    }
};

TEST(ProjectileKinds, DefaultRecordAndDeepCopy) {
    const ProjectileKind k;
    // Values that a float holds exactly, such as 10, are compared with EXPECT_EQ; 0.1 and 0.05
    // have no exact binary form and use EXPECT_FLOAT_EQ.
    EXPECT_EQ(k.speed_min, 10.0f);
    EXPECT_EQ(k.speed_max, 10.0f);
    EXPECT_FLOAT_EQ(k.damage, 0.1f);
    EXPECT_EQ(k.lifetime, 60);
    EXPECT_FLOAT_EQ(k.gravity_y, 0.05f);
    EXPECT_TRUE(k.on_collision_die && k.collide_with_world && k.collide_with_entities);
    EXPECT_EQ(k.damage_every_x_frames, 2);
    // The value has a single bit set. The target_tag tests further down expect other single bits:
    // 1024 for prey and 512 for mortal.
    EXPECT_EQ(k.target_tags, 2048u);
    EXPECT_EQ(k.ray_energy, 20000.0f);
    EXPECT_EQ(k.max_durability_to_destroy, 8.0f);
    EXPECT_FALSE(k.hole_enabled);
    EXPECT_EQ(k.verlet_num_points, 16);
    EXPECT_EQ(k.ragdoll_fx, 1);
    EXPECT_EQ(k.colour, 0xFFFFD040u);
    EXPECT_EQ(k.sprite_frame_count, 1);
    EXPECT_EQ(k.sprite_frame_wait, 6);
    EXPECT_TRUE(k.sprite_pixels.empty());
    EXPECT_EQ(k.collide_with_shooter_frames, 0);

    ProjectileKind original;
    original.hit_effects.push_back({"LOAD_GAME_EFFECT", "a.xml", "", "", 0});
    original.emitters.emplace_back();
    // A copy must own its lists. One list is grown and an element of the other is edited in place,
    // so a copy that shared storage would show up in the original either way.
    ProjectileKind copy = original;
    copy.hit_effects.push_back({"X", "", "", "", 1});
    copy.emitters[0].count_max = 7;
    EXPECT_EQ(original.hit_effects.size(), 1u);
    EXPECT_EQ(original.emitters[0].count_max, 1);
}

TEST(ProjectileKinds, LookupsKeepRecords) {
    KindsFixture f;
    const ProjectileKind& plain = f.kinds.get("data/plain.xml");
    EXPECT_EQ(&f.kinds.get("data/plain.xml"), &plain);
    // Fifty further records force the store to grow while the reference plain is held. If growth
    // moved the records, the address check that follows would fail.
    for (int i = 0; i < 50; ++i) f.kinds.get("data/missing_" + std::to_string(i) + ".xml");
    EXPECT_EQ(&f.kinds.get("data/plain.xml"), &plain);
    EXPECT_EQ(plain.file, "data/plain.xml");

    // A stored key ignores the template and modifiers it is given again.
    EntityDef* other = f.defs.get("data/other.xml");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(&f.kinds.compile("data/plain.xml", *other, "|cm=water:5"), &plain);
    // The other template has damage 9, so 0.5 shows that the stored record was not compiled again.
    EXPECT_FLOAT_EQ(plain.damage, 0.5f);

    // Missing templates, including paths that leave the game folder, give a stored default kind.
    for (const char* key : {"data/missing.xml", "../x.xml", "data/../plain.xml"}) {
        const ProjectileKind& missing = f.kinds.get(key);
        // An empty file marks a default kind; a compiled one carries its path, as checked for
        // plain above.
        EXPECT_TRUE(missing.file.empty()) << key;
        EXPECT_EQ(missing.speed_max, 10.0f) << key;
        EXPECT_FLOAT_EQ(missing.damage, 0.1f) << key;
        // The same address on a second lookup shows that the miss itself was stored.
        EXPECT_EQ(&f.kinds.get(key), &missing) << key;
    }
}

TEST(ProjectileKinds, CompilesProjectileTemplate) {
    KindsFixture f;
    const ProjectileKind& k = f.kinds.get("data/plain.xml");
    // Template speeds are per second and the record holds them per frame at 60 frames a second:
    // 120 / 60 = 2 and 240 / 60 = 4. Gravity is divided by 60 twice, so 36 / 3600 = 0.01.
    EXPECT_FLOAT_EQ(k.speed_min, 2.0f);
    EXPECT_FLOAT_EQ(k.speed_max, 4.0f);
    EXPECT_FLOAT_EQ(k.gravity_y, 0.01f);
    EXPECT_FLOAT_EQ(k.air_friction, 0.55f);
    EXPECT_TRUE(k.tagged_projectile);
    EXPECT_TRUE(k.single_velocity);
    // The template leaves this and the next few attributes out, yet the results differ from a
    // default record: -1 instead of 0 here, durability 10 instead of 8, and holes enabled. The
    // compiler has its own fallbacks, so changing the record's defaults does not change these.
    EXPECT_EQ(k.collide_with_shooter_frames, -1);
    EXPECT_EQ(k.max_durability_to_destroy, 10.0f);
    EXPECT_TRUE(k.hole_enabled);
    EXPECT_EQ(k.create_cell_material, "fire");
    EXPECT_EQ(k.create_cell_probability, 5.0f);
    EXPECT_EQ(k.explosion_radius, 20.0f);
    EXPECT_EQ(k.explosion_damage, 3.0f);
    // A radius and a damage value do not set this flag by themselves; PhysicsBodyExplosion covers
    // a template that does set it.
    EXPECT_FALSE(k.explodes);
    EXPECT_FALSE(k.needs_cpu_twin);
    // The sprite sheet's two frames; the colour averages the first frame's opaque pixels.
    EXPECT_EQ(k.sprite_width, 2);
    EXPECT_EQ(k.sprite_height, 1);
    EXPECT_EQ(k.sprite_frame_count, 2);
    // The sheet's frame_wait is in seconds: 0.05 * 60 = 3 frames. The four pixels below are two
    // frames of 2x1.
    EXPECT_EQ(k.sprite_frame_wait, 3);
    EXPECT_EQ(k.sprite_pixels.size(), 4u);
    EXPECT_EQ(k.colour, kRed);
    // The explosion visual comes from the projectile's config_explosion attributes.
    EXPECT_EQ(k.explosion_anim.radius, 20.0f);
    // The light radius is eight times the explosion radius, 8 * 20 = 160. The same factor gives
    // 560 for a radius of 70 and 24 for a radius of 3 in later tests.
    EXPECT_EQ(k.explosion_anim.light_radius, 160.0f);
}

TEST(ProjectileKinds, CompilerEdgeCases) {
    KindsFixture f;
    const ProjectileKind& body =
        f.compile("thrown", entity(R"(<VelocityComponent/><LifetimeComponent lifetime="90"/>)"));
    // Without a ProjectileComponent the speeds and damage are zeroed; the default record's 10 and
    // 0.1 must not leak through.
    EXPECT_EQ(body.speed_min, 0.0f);
    EXPECT_EQ(body.speed_max, 0.0f);
    EXPECT_EQ(body.damage, 0.0f);
    // A VelocityComponent that gives no gravity_y falls back to 400 per second squared, about
    // 0.111 per frame squared. The creature below has no VelocityComponent at all and gets 0.
    EXPECT_FLOAT_EQ(body.gravity_y, 400.0f / 3600.0f);
    EXPECT_TRUE(body.no_projectile_component);
    EXPECT_FALSE(body.on_collision_die);
    EXPECT_EQ(body.explosion_radius, 20.0f);
    EXPECT_FALSE(body.explodes);
    EXPECT_EQ(body.lifetime, 90);

    const ProjectileKind& creature = f.compile("creature", entity(R"(<AnimalAIComponent/>)"));
    EXPECT_TRUE(creature.has_ai && creature.needs_cpu_twin);
    EXPECT_EQ(creature.gravity_y, 0.0f);

    // Despite its name, attrs holds the whole entity body. The other two fields are the expected
    // damage interval and explosion radius.
    struct Case {
        const char* attrs;
        int every;
        float radius;
    };
    // Intervals of -3 and 0 are raised to 1, and 4.9 is cut to 4. Radii that are negative or
    // infinite become 0. The value a row does not set shows its fallback: an interval of 2 or a
    // radius of 20.
    const Case cases[] = {
        {R"(<ProjectileComponent damage_every_x_frames="-3"/>)", 1, 20},
        {R"(<ProjectileComponent damage_every_x_frames="0"/>)", 1, 20},
        {R"(<ProjectileComponent damage_every_x_frames="4.9"/>)", 4, 20},
        {R"(<ProjectileComponent><config_explosion explosion_radius="-5"/></ProjectileComponent>)", 2, 0},
        {R"(<ProjectileComponent><config_explosion explosion_radius="inf"/></ProjectileComponent>)", 2, 0}};
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each row its own key; with a shared key every row after the first
        // would get the first row's record.
        const ProjectileKind& k = f.compile("case" + std::to_string(n++), entity(c.attrs));
        EXPECT_EQ(k.damage_every_x_frames, c.every) << c.attrs;
        EXPECT_EQ(k.explosion_radius, c.radius) << c.attrs;
    }

    // The tag list has stray spaces around its first name, so both tag checks pass only if names
    // are trimmed after splitting at the comma.
    const ProjectileKind& orbit = f.compile(
        "orbit",
        entity(R"(<ProjectileComponent friendly_fire="0" dont_hit_player="1" collide_with_shooter_frames="40"/>)",
               " projectile ,orbit_projectile"));
    EXPECT_TRUE(orbit.tagged_projectile && orbit.orbit);
    // The compiled values go against the template's attributes here: 40 frames become 6,
    // friendly_fire="0" ends up true and dont_hit_player="1" ends up false.
    EXPECT_EQ(orbit.collide_with_shooter_frames, 6);
    EXPECT_TRUE(orbit.friendly_fire);
    EXPECT_FALSE(orbit.dont_hit_player);

    const ProjectileKind& effects = f.compile(
        "effects",
        entity(R"(<ProjectileComponent damage_game_effect_entities="a.xml,,b.xml" ragdoll_fx_on_collision="FROZEN">)"
               R"(<config_explosion electricity_count="2" load_this_entity="c.xml"/></ProjectileComponent>)"
               R"(<HitEffectComponent effect_hit="CRITICAL_HIT_BOOST" value="2.5"/>)"));
    // The list "a.xml,,b.xml" gives two effects because the empty name between the commas is
    // dropped. The HitEffectComponent is appended after them, which makes three.
    ASSERT_EQ(effects.hit_effects.size(), 3u);
    EXPECT_EQ(effects.hit_effects[1].value_string, "b.xml");
    EXPECT_EQ(effects.hit_effects[2].effect_hit, "CRITICAL_HIT_BOOST");
    EXPECT_EQ(effects.hit_effects[2].value, 2.5f);
    EXPECT_EQ(effects.ragdoll_fx, 4);
    // The template's own entity comes first, then the electricity entity once for each
    // electricity_count, here twice, all joined by commas.
    EXPECT_EQ(effects.load_this_entity, "c.xml,data/entities/misc/electricity.xml,data/entities/misc/electricity.xml");
    EXPECT_TRUE(effects.no_sprite_component);

    // Without a sprite that loads, the first frame of the physics shape image, tinted with its material.
    f.sprites.material_colour = [](const std::string&) -> uint32_t { return 0xFF00FF00u; };
    const ProjectileKind& shaped =
        f.compile("shaped", entity(R"(<SpriteComponent image_file="data/none.png"/>)"
                                   R"(<PhysicsImageShapeComponent image_file="data/sheet.xml" material="grass"/>)"));
    // This flag tells whether the component is present, not whether its image loaded:
    // data/none.png does not exist and the flag is still false.
    EXPECT_FALSE(shaped.no_sprite_component);
    // The red pixel turns into the material's green at 0xCC, which is 204 or 0.8 * 255.
    // Multiplying red by green channel by channel would have given black. The clear pixel stays
    // untouched.
    EXPECT_EQ(shaped.sprite_pixels, (std::vector<uint32_t>{0xFF00CC00u, kClear}));
    // The sheet has two frames, but a shape image supplies just its first, so the frame wait stays
    // at the record's default of 6.
    EXPECT_EQ(shaped.sprite_frame_count, 1);
    EXPECT_EQ(shaped.sprite_frame_wait, 6);
    EXPECT_EQ(shaped.colour, 0xFF00CC00u);
}

TEST(ProjectileKinds, PhysicsBodyExplosion) {
    KindsFixture f;
    const std::string body = R"(<PhysicsBodyComponent/><PhysicsBodyCollisionDamageComponent damage_multiplier="0.5"/>)"
                             R"(<DamageModelComponent hp="100"/>)";
    // The projectile's own explosion has radius 4 and no sparks, while the body's has radius 30
    // and sparks. Each check can therefore tell which of the two settings was used.
    const std::string projectile =
        R"(<ProjectileComponent><config_explosion explosion_radius="4" sparks_enabled="0"/></ProjectileComponent>)";
    const ProjectileKind& breaks =
        f.compile("breaks",
                  entity(projectile + body +
                         R"(<ExplodeOnDamageComponent><config_explosion explosion_radius="30" sparks_enabled="1"/>)"
                         R"(</ExplodeOnDamageComponent>)"));
    // The expected 200 equals the hp of 100 divided by the damage_multiplier of 0.5.
    EXPECT_EQ(breaks.physics_explode_speed, 200.0f);
    EXPECT_TRUE(breaks.explodes);
    EXPECT_EQ(breaks.explosion_radius, 30.0f);
    EXPECT_TRUE(breaks.has_physics_body);
    EXPECT_FALSE(breaks.on_collision_die);
    EXPECT_TRUE(breaks.needs_cpu_twin);  // the DamageModelComponent runs on a twin

    const ProjectileKind& keeps =
        f.compile("keeps", entity(projectile + body +
                                  R"(<ExplodeOnDamageComponent explode_on_death_percent="0">)"
                                  R"(<config_explosion explosion_radius="30" sparks_enabled="1"/>)"
                                  R"(</ExplodeOnDamageComponent>)"));
    // With explode_on_death_percent at 0 the body does not explode: there is no speed limit, and
    // the radius stays at the projectile's 4.
    EXPECT_EQ(keeps.physics_explode_speed, 0.0f);
    EXPECT_FALSE(keeps.explodes);
    EXPECT_EQ(keeps.explosion_radius, 4.0f);
    // The visual still takes the body's explosion settings.
    EXPECT_EQ(keeps.explosion_anim.radius, 30.0f);
    EXPECT_TRUE(keeps.explosion_anim.sparks_enabled);
}

TEST(ProjectileKinds, VerletChainPoints) {
    KindsFixture f;
    // The point count is held within limits: 40 comes down to 16, 1 is raised to 2 and 7 stays.
    // The first element must spell out std::pair, since the list's type is deduced from it and the
    // bare braces then convert to that type.
    for (const auto& [points, expected] : {std::pair{"40", 16}, {"1", 2}, {"7", 7}}) {
        const ProjectileKind& k = f.compile(
            std::string("verlet") + points,
            entity(
                std::string(R"(<ProjectileComponent projectile_type="VERLET"/><VerletWeaponComponent damage_max="3"/>)"
                            R"(<Entity><SpriteComponent image_file="data/sheet.png"/></Entity>)"
                            R"(<Entity><VerletPhysicsComponent num_points=")") +
                points +
                R"("/><SpriteComponent image_file="data/sheet.png" offset_x="2"/><SpriteComponent image_file="none.png"/></Entity>)"));
        EXPECT_TRUE(k.verlet_chain);
        EXPECT_EQ(k.projectile_type, 2);
        EXPECT_EQ(k.verlet_num_points, expected) << points;
        EXPECT_EQ(k.verlet_damage_max, 3.0f);
        EXPECT_EQ(k.verlet_resting_distance, 2.0f);
        // Three sprites are declared but two are expected. The sprite in the first child entity is
        // left out because that child has no VerletPhysicsComponent; the offset of 2 below
        // confirms that the list starts with the second child's sprite.
        ASSERT_EQ(k.verlet_sprites.size(), 2u);
        EXPECT_EQ(k.verlet_sprites[0].width, 2);
        EXPECT_EQ(k.verlet_sprites[0].offset_x, 2.0f);
        // An image that fails to load keeps its place in the list, with zero width and no pixels,
        // so the positions of the others do not shift.
        EXPECT_EQ(k.verlet_sprites[1].width, 0);
        EXPECT_TRUE(k.verlet_sprites[1].pixels.empty());
    }
}

TEST(ProjectileKinds, ScriptPaths) {
    KindsFixture f;
    const std::string gpu_script =
        R"(<LuaComponent script_source_file="data/scripts/projectiles/grenade_anti_gravity.lua" execute_every_n_frame="2"/>)"
        R"(<ProjectileComponent/><VelocityComponent/><SpriteComponent/>)";
    EntityDef def;
    ASSERT_TRUE(f.parse_from_text(entity(gpu_script), def));
    // This template qualifies for the GPU path. The second argument below says whether that path
    // is available: with it no CPU twin is needed, without it the script needs one.
    EXPECT_TRUE(template_runs_gpu_lua(def));
    EXPECT_FALSE(template_needs_cpu_twin(def, true));
    EXPECT_TRUE(template_needs_cpu_twin(def, false));

    // Each variant breaks one condition of the GPU path: the first has no execute_every_n_frame,
    // the second adds a script_death, and the third adds a HomingComponent.
    for (const char* variant :
         {R"(<LuaComponent script_source_file="data/scripts/projectiles/grenade_anti_gravity.lua"/>)"
          R"(<ProjectileComponent/><VelocityComponent/>)",
          R"(<LuaComponent script_source_file="data/scripts/projectiles/grenade_anti_gravity.lua" )"
          R"(execute_every_n_frame="2" script_death="x.lua"/><ProjectileComponent/><VelocityComponent/>)",
          R"(<LuaComponent script_source_file="data/scripts/projectiles/grenade_anti_gravity.lua" )"
          R"(execute_every_n_frame="2"/><ProjectileComponent/><VelocityComponent/><HomingComponent/>)"}) {
        EntityDef other;
        ASSERT_TRUE(f.parse_from_text(entity(variant), other));
        EXPECT_FALSE(template_runs_gpu_lua(other)) << variant;
    }

    // The flag is read while a template is compiled, so it has to be set before the compile call.
    f.kinds.gpu_lua_enabled = true;
    const ProjectileKind& on_gpu = f.compile("gpu", entity(gpu_script));
    EXPECT_EQ(on_gpu.gpu_lua_mode, 2);
    EXPECT_FALSE(on_gpu.needs_cpu_twin);
    // The fallback changes stored records in place, which is why the reference on_gpu, taken
    // earlier, sees the new mode and the need for a twin. It also clears the flag, so the new key
    // compiled below starts without the GPU mode.
    f.kinds.fall_back_to_cpu_scripts();
    EXPECT_FALSE(f.kinds.gpu_lua_enabled);
    EXPECT_EQ(on_gpu.gpu_lua_mode, 0);
    EXPECT_TRUE(on_gpu.needs_cpu_twin);
    EXPECT_EQ(f.compile("gpu_later", entity(gpu_script)).gpu_lua_mode, 0);

    EntityDef gpu_only, with_sprite;
    ASSERT_TRUE(f.parse_from_text(entity(R"(<HomingComponent/><LightComponent/>)"), gpu_only));
    EXPECT_TRUE(extra_entity_is_gpu_only(gpu_only));
    // An entity with no components at all counts as GPU only.
    EXPECT_TRUE(extra_entity_is_gpu_only(EntityDef{}));
    ASSERT_TRUE(f.parse_from_text(entity(R"(<HomingComponent/><SpriteComponent/>)"), with_sprite));
    EXPECT_FALSE(extra_entity_is_gpu_only(with_sprite));
}

TEST(ProjectileKinds, Modifiers) {
    KindsFixture f;
    const ShotProjectile entry{"data/plain.xml", "", {}};
    const ProjectileKind& plain = f.kinds.get(entry.file);
    // An empty modifier string gives back the plain record itself, not a copy.
    EXPECT_EQ(&f.kinds.get_with_modifiers(entry, ""), &plain);

    const ProjectileKind& water = f.kinds.get_with_modifiers(entry, "|cm=water:20");
    EXPECT_NE(&water, &plain);
    EXPECT_EQ(water.create_cell_material, "water");
    // The amount is added to the template's probability: 5 + 20 = 25. The oil case below uses -2
    // and gets 5 - 2 = 3.
    EXPECT_EQ(water.create_cell_probability, 25.0f);
    EXPECT_EQ(water.modifiers, "|cm=water:20");
    EXPECT_EQ(plain.create_cell_probability, 5.0f);
    EXPECT_EQ(&f.kinds.get_with_modifiers(entry, "|cm=water:20"), &water);

    // Without a colon and an amount the cm part is ignored as a whole, so the material does not
    // change either.
    const ProjectileKind& no_amount = f.kinds.get_with_modifiers(entry, "|cm=water");
    EXPECT_EQ(no_amount.create_cell_material, "fire");
    EXPECT_EQ(no_amount.create_cell_probability, 5.0f);

    // The text before the first bar is a comma list of extra entities; each part after a bar is a
    // name and its value. The missing entity in the middle is skipped and the one after it is
    // still read.
    const ProjectileKind& both = f.kinds.get_with_modifiers(
        entry, "data/extra_light.xml,data/missing.xml,data/scripted_extra.xml|cm=oil:-2|ge=a.xml,b.xml");
    EXPECT_EQ(both.create_cell_material, "oil");
    EXPECT_EQ(both.create_cell_probability, 3.0f);
    ASSERT_EQ(both.hit_effects.size(), 2u);
    EXPECT_EQ(both.hit_effects[0].effect_hit, "LOAD_GAME_EFFECT");
    EXPECT_EQ(both.hit_effects[1].value_string, "b.xml");
    EXPECT_TRUE(both.homing);
    EXPECT_EQ(both.target_tags, 1024u);
    EXPECT_TRUE(both.light.enabled);
    EXPECT_EQ(both.light.r, 10);
    EXPECT_EQ(both.light.radius, 40.0f);
    // This path does not appear in any template: it is read from the assignment in the text of
    // data/bounce.lua, the script that the extra entity names.
    EXPECT_EQ(both.bounce_fx_file, "data/fx/bounce.xml");
    EXPECT_TRUE(both.needs_cpu_twin);  // the extra entity's script runs on a twin

    // Without a sprite cache the extra entities are not read.
    f.kinds.sprite_cache = nullptr;
    // This modifier string has not been used before, so the record is compiled now, without the
    // cache, instead of being found in the store.
    const ProjectileKind& bare = f.kinds.get_with_modifiers(entry, "data/extra_light.xml");
    EXPECT_FALSE(bare.homing);
}

TEST(ProjectileKinds, ExplosionVariants) {
    KindsFixture f;
    const ProjectileKind& base = f.kinds.get("data/plain.xml");  // radius 20, damage 3
    // With no added radius the base record itself comes back, even though a damage addition of 10
    // is given. A null base gives null.
    EXPECT_EQ(f.kinds.with_explosion_add(&base, 0, 10), &base);
    EXPECT_EQ(f.kinds.with_explosion_add(nullptr, 5, 0), nullptr);

    const ProjectileKind* big = f.kinds.with_explosion_add(&base, 50, 4);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(f.kinds.with_explosion_add(&base, 50, 4), big);
    // The damage addition is part of what identifies a variant, so 4 and 5 give separate records
    // at the same radius.
    EXPECT_NE(f.kinds.with_explosion_add(&base, 50, 5), big);
    EXPECT_EQ(big->explosion_anim.sprite, f.sprites.sprite("data/particles/explosion_128.xml", ""));
    EXPECT_EQ(big->explosion_anim.sparks_count_min, 20);
    EXPECT_EQ(big->explosion_anim.sparks_count_max, 40);
    EXPECT_TRUE(big->explosion_anim.sparks_enabled);
    EXPECT_GE(big->ray_energy, 800000.0f);
    // The variant stores 11, and the addition of 4 on top of it makes 15.
    EXPECT_EQ(big->explosion_damage + 4, 15.0f);
    EXPECT_EQ(big->explosion_anim.camera_shake, 40.0f);
    EXPECT_EQ(big->explosion_anim.radius, 70.0f);
    EXPECT_EQ(big->explosion_anim.light_radius, 560.0f);
    // Stains reach one and a half times the total radius: 1.5 * 70 = 105.
    EXPECT_EQ(big->stains_radius, 105.0f);
    EXPECT_EQ(big->explosion_anim.sprite_colour, kRed);
    EXPECT_EQ(big->explosion_anim.cell_colour, kRed);
    EXPECT_TRUE(big->explosion_anim.visible);
    EXPECT_EQ(base.explosion_anim.radius, 20.0f);

    // Tier edges by total radius (base 20 + addition).
    ProjectileKind zero;
    // An addition of 64 and one of 63.9 land on different sides of a tier edge: at least 20 sparks
    // against 7, and a ray energy of 800000 against 500000. The edge value itself belongs to the
    // larger tier.
    const ProjectileKind* at64 = f.kinds.with_explosion_add(&zero, 64, 0);
    EXPECT_EQ(at64->explosion_anim.sparks_count_min, 20);
    EXPECT_EQ(at64->ray_energy, 800000.0f);
    const ProjectileKind* below64 = f.kinds.with_explosion_add(&zero, 63.9f, 0);
    EXPECT_EQ(below64->explosion_anim.sparks_count_min, 7);
    EXPECT_EQ(below64->ray_energy, 500000.0f);
    EXPECT_EQ(below64->explosion_anim.sprite, f.sprites.sprite("data/particles/explosion_064.xml", ""));
    // The 064 picture's first frame is clear, its second red: the average is the no-sprite colour.
    EXPECT_EQ(below64->explosion_anim.sprite_colour, 0xFFFFB040u);
    // Below the smallest tier no picture is chosen, so the effect is not visible and the ray
    // energy keeps the record's default.
    const ProjectileKind* small = f.kinds.with_explosion_add(&zero, 5, 0);
    EXPECT_EQ(small->explosion_anim.sprite, nullptr);
    EXPECT_FALSE(small->explosion_anim.visible);
    EXPECT_EQ(small->ray_energy, 20000.0f);
}

TEST(ProjectileKinds, TemplateKeys) {
    auto def_with = [](std::map<std::string, std::string> projectile, std::map<std::string, std::string> storage) {
        EntityDef def;
        def.key = "data/p.xml";
        def.tags = "projectile";
        def.components.push_back({"ProjectileComponent", std::move(projectile)});
        def.components.push_back({"VariableStorageComponent", std::move(storage)});
        return def;
    };
    const std::string key = projectile_template_key(def_with({{"damage", "1"}, {"mVelocity", "3"}}, {{"v", "1"}}));
    EXPECT_TRUE(key.starts_with("data/p.xml#script"));
    // Velocity, shooter, slot and stored variables all differ from the first definition, yet the
    // key is the same. Values that change from shot to shot must stay out of the key, or each shot
    // would need its own compiled record.
    EXPECT_EQ(key, projectile_template_key(def_with(
                       {{"damage", "1"}, {"mVelocity", "9"}, {"mWhoShot", "4"}, {"_kr_slot", "2"}}, {{"v", "2"}})));
    EXPECT_NE(key, projectile_template_key(def_with({{"damage", "2"}, {"mVelocity", "3"}}, {{"v", "1"}})));
    // "mVelocit" is shorter than the skipped names and still counts.
    EXPECT_NE(key, projectile_template_key(def_with({{"damage", "1"}, {"mVelocit", "3"}}, {{"v", "1"}})));
}

TEST(ProjectileKinds, TemplateReaders) {
    KindsFixture f;
    // The glowing material is half opaque and the dull one 0.4 opaque, which lets the checks below
    // see whether opacity went into the colour or into the alpha.
    f.sprites.material_colour = [](const std::string& m) -> uint32_t {
        return m == "glowing" ? 0xFF804020u : m == "dull" ? 0xFF102030u : 0u;
    };
    f.sprites.material_glows = [](const std::string& m) { return m == "glowing"; };
    f.sprites.material_alpha = [](const std::string& m) { return m == "glowing" ? 0.5f : m == "dull" ? 0.4f : 1.0f; };
    EntityDef def;
    ASSERT_TRUE(f.parse_from_text(
        entity(
            R"(<HomingComponent _enabled="0" detect_distance="1"/><HomingComponent detect_distance="70" target_tag="mortal"/>)"
            R"(<HomingComponent detect_distance="99"/>)"
            R"(<LightComponent _enabled="0" r="1"/><LightComponent r="7.9" radius="12"/>)"
            R"(<ParticleEmitterComponent emit_cosmetic_particles="1" emitted_material_name="glowing" count_min="5")"
            R"( count_max="2" lifetime_min="1" lifetime_max="0.5" emission_interval_min_frames="0"/>)"
            R"(<ParticleEmitterComponent emit_cosmetic_particles="1" emitted_material_name="dull"/>)"
            R"(<ParticleEmitterComponent emit_cosmetic_particles="1" emitted_material_name="glowing" render_ultrabright="1"/>)"
            R"(<ParticleEmitterComponent emit_cosmetic_particles="1" image_animation_file="a.png"/>)"
            R"(<ParticleEmitterComponent emitted_material_name="dull"/>)"
            R"(<ParticleEmitterComponent emit_cosmetic_particles="1" is_emitting="0"/>)"
            R"(<ProjectileComponent shoot_light_flash_radius="9" shoot_light_flash_g="3"/>)"
            R"(<SpriteComponent additive="1"/>)"),
        def));
    ProjectileKind k;
    // The disabled component is passed over and the first enabled one wins, so the distance is 70
    // and not 1 or 99.
    read_homing(def, k);
    EXPECT_TRUE(k.homing);
    EXPECT_EQ(k.detect_distance, 70.0f);
    EXPECT_EQ(k.target_tags, 512u);
    read_lights_and_emitters(f.sprites, def, k);
    EXPECT_TRUE(k.light.enabled);
    // Colour channels are cut to whole numbers, so 7.9 becomes 7. The disabled light with r="1" is
    // passed over.
    EXPECT_EQ(k.light.r, 7);
    EXPECT_EQ(k.light.radius, 12.0f);
    EXPECT_TRUE(k.shoot_flash.enabled);
    EXPECT_EQ(k.shoot_flash.g, 3);
    EXPECT_EQ(k.shoot_flash.radius, 9.0f);
    EXPECT_TRUE(k.additive);
    // Three of the six emitters are kept. The one with an image animation, the one without
    // emit_cosmetic_particles and the one with is_emitting="0" are dropped.
    ASSERT_EQ(k.emitters.size(), 3u);
    const EmitterSpec& glow = k.emitters[0];
    EXPECT_TRUE(glow.glows);
    EXPECT_EQ(glow.alpha, 255);
    EXPECT_EQ(glow.colour, 0xFF402010u);  // darkened by the material's opacity
    // A maximum below its minimum is raised to it: count_max 2 becomes 5, and lifetime_max 0.5
    // becomes 1 second, or 60 frames. The interval of 0 is raised to 1.
    EXPECT_EQ(glow.count_max, 5);
    EXPECT_EQ(glow.lifetime_max, 60.0f);
    EXPECT_EQ(glow.interval_min, 1);
    const EmitterSpec& dull = k.emitters[1];
    EXPECT_FALSE(dull.glows);
    // A material that does not glow keeps its colour and carries its opacity as alpha instead: 0.4
    // * 255 = 102.
    EXPECT_EQ(dull.alpha, 102);
    EXPECT_EQ(dull.colour, 0xFF102030u);
    EXPECT_EQ(dull.lifetime_min, 12.0f);
    EXPECT_EQ(k.emitters[2].colour, 0xFF804020u);  // ultrabright keeps its colour

    // A kind that already homes keeps its settings.
    EntityDef prey;
    ASSERT_TRUE(f.parse_from_text(entity(R"(<HomingComponent target_tag="prey"/>)"), prey));
    read_homing(prey, k);
    EXPECT_EQ(k.target_tags, 512u);
    ProjectileKind fresh;
    read_homing(prey, fresh);
    EXPECT_EQ(fresh.target_tags, 1024u);
    EntityDef enemy;
    ASSERT_TRUE(f.parse_from_text(entity(R"(<HomingComponent target_tag="enemy"/>)"), enemy));
    ProjectileKind unlisted;
    read_homing(enemy, unlisted);
    // A tag that is not recognised clears the mask to 0; the record's default of 2048 does not
    // survive.
    EXPECT_EQ(unlisted.target_tags, 0u);
}

TEST(ProjectileKinds, MuzzleFlash) {
    KindsFixture f;
    // The test needs flash files of its own, so it builds a second archive and caches over it.
    // Only flash1.xml exists out of the range 1 to 3 that the template names.
    auto wak = test::make_archive(
        {{"data/flash1.xml", kSheetXml},
         {"data/sheet.png", test::png_file(2, 2, {kRed, kClear, kBlue, kBlue})},
         {"data/flash.xml",
          entity(R"(<SpriteComponent image_file="data/none.png"/>)"
                 R"(<SpriteComponent image_file="data/flash$[1-3].xml" offset_x="4" additive="1"/>)")},
         {"data/shot.xml", entity(R"(<ProjectileComponent muzzle_flash_file="data/flash.xml"/>)")}});
    EntityDefCache defs{wak.get()};
    SpriteCache sprites{*wak};
    ProjectileKinds kinds{*wak, defs};
    kinds.sprite_cache = &sprites;
    const EffectAnim& anim = kinds.get("data/shot.xml").muzzle_flash_anim;
    // The first sprite does not load and is passed over. In the second, the range in the file name
    // resolves to its first number. Two null pointers would also compare equal, hence the ASSERT
    // that follows.
    EXPECT_EQ(anim.sprite, sprites.sprite("data/flash1.xml", ""));
    ASSERT_NE(anim.sprite, nullptr);
    EXPECT_EQ(anim.sprite->ticks, 3);
    EXPECT_EQ(anim.frame_wait, 2);
    // The offsets come from the SpriteComponent, which sets x to 4 and no y; the sheet's own 1 and
    // 2 are not used.
    EXPECT_EQ(anim.offset_x, 4.0f);
    EXPECT_EQ(anim.offset_y, 0.0f);
    EXPECT_TRUE(anim.additive);
    EXPECT_TRUE(anim.visible);
    EXPECT_EQ(anim.sprite_colour, kRed);
}

TEST(ProjectileKinds, SpriteCacheAndExplosionAnim) {
    KindsFixture f;
    // An empty path stores nothing, while a missing file is stored as a failed entry. Asking for
    // it again leaves the cache at one entry.
    EXPECT_EQ(f.sprites.sprite("", "x"), nullptr);
    EXPECT_TRUE(f.sprites.sprites.empty());
    EXPECT_EQ(f.sprites.sprite("data/none.png", ""), nullptr);
    EXPECT_EQ(f.sprites.sprites.size(), 1u);
    EXPECT_EQ(f.sprites.sprite("data/none.png", ""), nullptr);
    EXPECT_EQ(f.sprites.sprites.size(), 1u);
    const SpriteFrames* sheet = f.sprites.sprite("data/sheet.xml", "fly");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(f.sprites.sprite("data/sheet.xml", "fly"), sheet);
    EXPECT_EQ(average_colour(sheet), kRed);
    // Loaded directly, the picture is one frame holding both pixels, and the clear one is skipped.
    // Through explosion_064.xml the same picture is cut into two frames, so the first is all clear
    // and the fallback colour results.
    EXPECT_EQ(average_colour(f.sprites.sprite("data/clear_then_red.png", "")), kRed);
    EXPECT_EQ(average_colour(nullptr), 0xFFFFB040u);

    const EffectAnim empty = f.sprites.explosion_anim({});
    EXPECT_EQ(empty.sprite, nullptr);
    EXPECT_FALSE(empty.sparks_enabled);
    EXPECT_TRUE(empty.light_enabled);
    EXPECT_EQ(empty.light_colour, 0xFFFFD9B4u);
    EXPECT_EQ(empty.light_radius, 0.0f);
    EXPECT_EQ(empty.light_fade_frames, 5);
    EXPECT_EQ(empty.spark_colour, 0xFFFFC060u);
    EXPECT_FALSE(empty.visible);

    const EffectAnim red = f.sprites.explosion_anim({{"config_explosion.light_r", "300"},
                                                     {"config_explosion.light_g", "-4"},
                                                     {"config_explosion.light_fade_time", "0.01"},
                                                     {"config_explosion.explosion_radius", "3"},
                                                     {"config_explosion.explosion_sprite", "data/sheet.xml"}});
    // Red 300 is limited to FF and green -4 to 00, while blue is not given and keeps the default
    // B4.
    EXPECT_EQ(red.light_colour, 0xFFFF00B4u);
    // A fade of 0.01 seconds is 0.6 of a frame and comes out as 1.
    EXPECT_EQ(red.light_fade_frames, 1);
    EXPECT_EQ(red.light_radius, 24.0f);
    EXPECT_EQ(red.sprite, f.sprites.sprite("data/sheet.xml", ""));
    EXPECT_EQ(red.sprite_colour, kRed);
    EXPECT_TRUE(red.visible);

    MaterialTable materials;
    materials.load(R"(<Materials><CellData name="spark"><Graphics color="80204080"/></CellData>)"
                   R"(<CellData name="lava" gfx_glow="1" wang_color="ff302010"/></Materials>)");
    install_material_queries(f.sprites, materials);
    EXPECT_EQ(f.sprites.material_colour("lava"), 0xFF302010u);
    // An unknown material answers with colour 0 and, below, with full opacity.
    EXPECT_EQ(f.sprites.material_colour("nothing"), 0u);
    EXPECT_TRUE(f.sprites.material_glows("lava"));
    EXPECT_FALSE(f.sprites.material_glows("spark"));
    EXPECT_FLOAT_EQ(f.sprites.material_alpha("spark"), 128.0f / 255.0f);
    EXPECT_EQ(f.sprites.material_alpha("nothing"), 1.0f);
    const EffectAnim coloured = f.sprites.explosion_anim({{"config_explosion.create_cell_material", "lava"}});
    // With the table installed, the spark colour comes from the material named spark, although the
    // attributes do not name it. Its alpha of 80 hex darkens 204080 by about half, giving 102040.
    // The opaque lava keeps its colour.
    EXPECT_EQ(coloured.spark_colour, 0xFF102040u);
    EXPECT_EQ(coloured.cell_colour, 0xFF302010u);
}

}  // namespace
}  // namespace kr
