// CPU twins of GPU projectiles: the field-to-lane table, the state signature,
// the read-back copied into the twin's components, a changed field written into
// the slot, the lookup by entity and the spawn of a kind's twin entity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "spells/twin_retype.h"
#include "twin_fixture.h"

namespace kr {
namespace {

// Each file exists for a particular case: bolt follows its velocity, spinner turns on its own,
// lights has a disabled component and halves to round, the two extras serve as modifier entities,
// and homer can be given a target.
const std::map<std::string, std::string> kTwinFiles = {
    {"data/t/bolt.xml",
     R"(<Entity tags="bolt"><ProjectileComponent damage="1" lifetime="30"/><VelocityComponent/></Entity>)"},
    {"data/t/spinner.xml",
     R"(<Entity><ProjectileComponent velocity_sets_rotation="0" angular_velocity="6"/></Entity>)"},
    {"data/t/lights.xml",
     R"(<Entity><LightComponent _enabled="0" radius="4"/><ParticleEmitterComponent area_circle_radius.max="12.5"
        area_circle_radius.min="-2.5" count_min="2"/><LuaComponent script_source_file="a.lua"/></Entity>)"},
    {"data/t/extra_a.xml", R"(<Entity><HomingComponent/></Entity>)"},
    {"data/t/extra_b.xml", R"(<Entity><LightComponent/></Entity>)"},
    {"data/t/homer.xml",
     R"(<Entity><ProjectileComponent/><HomingComponent predefined_target="0" detect_distance="100"/></Entity>)"},
};

// The fixture is built anew for every test, so the recorded slot writes that the tests count and
// index start from an empty list.
struct ProjectileTwinsTest : ::testing::Test, test::TwinFixture {
    ProjectileTwinsTest() : TwinFixture(kTwinFiles) {}
};

// Three kinds of answer are told apart. A number from 0 up is the slot lane that carries the
// field, -1 is a field without a lane that shapes the kind, and -2 is a field whose change
// concerns neither the slot nor the kind. Both halves of mVelocity give lane 2, because they are
// written as a pair.
TEST(ProjectileTwins, LaneOfField) {
    struct Case {
        const char* component;
        const char* field;
        int lane;
    };
    // The names starting with "m" mark a boundary: "mRenderList" is ignored, while "mass" and the
    // bare "m" count as ordinary fields, so a leading "m" alone must not decide it. The component
    // matters too: mWhoShot has a lane in ProjectileComponent but none in
    // TeleportProjectileComponent.
    const Case cases[] = {
        {"ProjectileComponent", "_kr_blink_hidden", -2},
        {"SpriteComponent", "_kr_blink_hidden", -2},
        {"ProjectileComponent", "mStartingLifetime", -2},
        {"ProjectileComponent", "mWhoShot", 18},
        {"TeleportProjectileComponent", "mWhoShot", -2},
        {"VelocityComponent", "mVelocity.x", 2},
        {"VelocityComponent", "mVelocity.y", 2},
        {"VelocityComponent", "mass", -1},
        {"SpriteComponent", "image_file", -1},
        {"SpriteComponent", "mRenderList", -2},
        {"SpriteComponent", "m", -1},
        {"ProjectileComponent", "lifetime", 5},
        {"ProjectileComponent", "mShooterHerdId", 19},
        {"ProjectileComponent", "on_collision_die", -1},
        {"LuaComponent", "script_source_file", -2},
        {"VelocityComponent", "air_friction", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fproj_lane_of_field(c.component, c.field), c.lane) << c.component << "." << c.field;
}

TEST_F(ProjectileTwinsTest, SignatureHoldsTheLanelessFieldsOfKindComponents) {
    const int e = spawn("data/t/lights.xml");
    const std::string sig = twin_signature(&world, e);
    // The "!" marks the disabled light component. Halves round away from zero, so 12.5 becomes 13
    // and -2.5 becomes -3. The Lua component leaves no trace, as its fields do not shape the kind.
    EXPECT_EQ(sig,
              "LightComponent!{_enabled=0;radius=4;}ParticleEmitterComponent{area_circle_radius.max=13;"
              "area_circle_radius.min=-3;count_min=2;}");
    const int b = spawn("data/t/bolt.xml");
    // damage and lifetime have lanes; the velocity component keeps its laneless fields only.
    EXPECT_EQ(twin_signature(&world, b).find("damage"), std::string::npos);
    // A null world or an unknown entity gives an empty signature instead of failing.
    EXPECT_EQ(twin_signature(nullptr, b), "");
    EXPECT_EQ(twin_signature(&world, 999999), "");
}

// No twin record is passed, so there is no mirror to compare with. The slot counts in ticks and
// the components in seconds, at 60 ticks a second: velocity 5 becomes 300 and -0.5 becomes -30,
// while gravity is scaled twice, 0.1 * 60 * 60 = 360.
TEST_F(ProjectileTwinsTest, SyncCopiesTheSlotIntoTheComponents) {
    const int e = spawn("data/t/bolt.xml");
    FProj f;
    f.a.z = 5;
    f.a.w = -0.5f;
    f.b.x = 1;  // the text "1" reads back as the value: it stays
    // A lifetime this large means endless and reads back as "-1" in both lifetime fields.
    f.b.y = 1e9f;
    f.b.z = 0.1f;
    f.c.x = 12.5f;
    // The fraction is cut off, not rounded: 3.7 leaves 3 bounces.
    f.c.w = 3.7f;
    // Shooter code 1 is the player, so mWhoShot becomes the player's entity id, 77.
    f.e.z = 1;
    f.e.w = 4;
    world.set_player(77);
    sync_twin_from_gpu(s, e, f, nullptr);
    EXPECT_EQ(field(e, "ProjectileComponent", "damage"), "1");
    EXPECT_EQ(field(e, "ProjectileComponent", "lifetime"), "-1");
    EXPECT_EQ(field(e, "ProjectileComponent", "mStartingLifetime"), "-1");
    EXPECT_EQ(field(e, "ProjectileComponent", "config_explosion.explosion_radius"), "12.500000");
    EXPECT_EQ(field(e, "ProjectileComponent", "bounces_left"), "3");
    EXPECT_EQ(field(e, "ProjectileComponent", "mWhoShot"), "77");
    EXPECT_EQ(field(e, "ProjectileComponent", "mShooterHerdId"), "4");
    EXPECT_EQ(field(e, "VelocityComponent", "mVelocity.x"), "300.000000");
    EXPECT_EQ(field(e, "VelocityComponent", "mVelocity.y"), "-30.000000");
    EXPECT_NEAR(std::stod(field(e, "VelocityComponent", "gravity_y")), 360, 1e-3);
    EXPECT_NEAR(world.find_entity(e)->rotation, std::atan2(-0.5, 5.0), 1e-9);

    // A finite lifetime counts the age off; a shooter code beyond the slots in use is nobody.
    f.b.y = 100;
    // This lane is the age, so the text shows what remains: 100 - 40 = 60.
    f.c.z = 40;
    f.e.z = 5;
    sync_twin_from_gpu(s, e, f, nullptr);
    EXPECT_EQ(field(e, "ProjectileComponent", "lifetime"), "60");
    EXPECT_EQ(field(e, "ProjectileComponent", "mWhoShot"), "0");
}

// When a twin is passed, the sync remembers the lane values it last saw and rewrites a field only
// if its lane has changed since. That is why the hand-written "7" survives while the slot still
// says 2.
TEST_F(ProjectileTwinsTest, AValidMirrorWritesOnlyChangedLanes) {
    const int e = spawn("data/t/bolt.xml");
    ProjectileTwin& t = bind(e, 4, 9);
    FProj f = read[4];
    f.b.x = 2;
    sync_twin_from_gpu(s, e, f, &t);
    EXPECT_TRUE(t.mirror_valid);
    EXPECT_EQ(field(e, "ProjectileComponent", "damage"), "2.000000");
    // Written behind the mirror's back (no stamp change): an unchanged lane leaves it.
    component(e, "ProjectileComponent").fields["damage"] = "7";
    sync_twin_from_gpu(s, e, f, &t);
    EXPECT_EQ(field(e, "ProjectileComponent", "damage"), "7");
    f.b.x = std::numeric_limits<float>::quiet_NaN();  // NaN never equals: always written
    sync_twin_from_gpu(s, e, f, &t);
    sync_twin_from_gpu(s, e, f, &t);
    EXPECT_NE(field(e, "ProjectileComponent", "damage"), "7");
    // A component change through the world moves the stamp: the mirror is rebuilt.
    world.set_component_value(world.get_components(e, "ProjectileComponent", "", true)[0], "damage", LVal::string("8"));
    f.b.x = 2;
    sync_twin_from_gpu(s, e, f, &t);
    EXPECT_EQ(field(e, "ProjectileComponent", "damage"), "2.000000");
}

TEST_F(ProjectileTwinsTest, RotationFollowsVelocityOrSpins) {
    const int spinner = spawn("data/t/spinner.xml");
    const int bolt = spawn("data/t/bolt.xml");
    ProjectileTwin& ts = bind(spinner, 1, 1);
    world.find_entity(bolt)->rotation = 0.7;
    FProj still;  // at rest
    for (int i = 0; i < 3; ++i) sync_twin_from_gpu(s, spinner, read[1], &ts);
    sync_twin_from_gpu(s, bolt, still, nullptr);
    EXPECT_NEAR(world.find_entity(spinner)->rotation, 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(world.find_entity(bolt)->rotation, 0.7);
}

// A push goes the other way from a sync: it reads the component's current text, converts it and
// writes the lane. A negative lifetime becomes the endless 1e9, and a negative radius or an
// infinite damage becomes 0.
TEST_F(ProjectileTwinsTest, PushWritesTheLaneConverted) {
    const int e = spawn("data/t/bolt.xml");
    read[6].c.z = 40;  // age
    ComponentRecord& p = component(e, "ProjectileComponent");
    ComponentRecord& v = component(e, "VelocityComponent");
    p.fields["lifetime"] = "-5";
    p.fields["config_explosion.explosion_radius"] = "-3";
    p.fields["damage"] = "inf";
    v.fields["mVelocity.x"] = "300";
    v.fields["mVelocity.y"] = "";  // empty: the slot's own value
    read[6].a.w = 0.25f;
    push_twin_field(s, 6, 5, p.id);
    push_twin_field(s, 6, 8, p.id);
    push_twin_field(s, 6, 4, p.id);
    push_twin_field(s, 6, 2, v.id);
    push_twin_field(s, 6, 10, p.id);  // age has no push
    p.fields["lifetime"] = "20";
    push_twin_field(s, 6, 5, p.id);
    // Six pushes make five writes, since the one for lane 10 does nothing.
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[0].offset, fproj_state_offset(6, 5));
    EXPECT_EQ(writes[0].as_float(), 1e9f);
    EXPECT_EQ(writes[1].as_float(), 0.0f);
    EXPECT_EQ(writes[2].as_float(), 0.0f);
    EXPECT_EQ(writes[3].offset, fproj_state_offset(6, 2));
    // Both velocity parts go out in one write of two floats. The x of 300 a second becomes 5 a
    // tick, and the empty y keeps the slot's 0.25, which would otherwise be overwritten.
    ASSERT_EQ(writes[3].bytes.size(), 8u);
    EXPECT_FLOAT_EQ(writes[3].as_float(0), 5.0f);
    EXPECT_FLOAT_EQ(writes[3].as_float(1), 0.25f);
    // The lane holds the total lifetime, so the age is added to the 20 that remain: 40 + 20 = 60.
    // The next sync takes it off again.
    EXPECT_EQ(writes[4].as_float(), 60.0f);
}

// Code 1 is the player, any other entity is its slot plus 1, and 0 is nobody. The creature in slot
// 3 thus has code 4. Code 5 would mean slot 4, which is out of range with a slot count of 4, and
// both directions must refuse it.
TEST_F(ProjectileTwinsTest, ShooterCodesBothWays) {
    const int player = world.create_entity("player");
    const int creature = world.create_entity("creature");
    const int edge = world.create_entity("edge");
    world.set_player(player);
    slot_count = 4;
    slot_entities[3] = creature;
    world.find_entity(creature)->gpu_slot = 3;
    world.find_entity(edge)->gpu_slot = 4;  // equals the slot count: not in use
    EXPECT_EQ(shooter_entity_of_code(s, 1), player);
    EXPECT_EQ(shooter_entity_of_code(s, 4), creature);
    EXPECT_EQ(shooter_entity_of_code(s, 5), 0);
    EXPECT_EQ(shooter_code_of_entity(s, player), 1);
    EXPECT_EQ(shooter_code_of_entity(s, creature), 4);
    EXPECT_EQ(shooter_code_of_entity(s, edge), 0);
}

TEST_F(ProjectileTwinsTest, FindTwinOfEntityFollowsTheGeneration) {
    const int a = spawn("data/t/bolt.xml"), b = spawn("data/t/bolt.xml");
    bind(a, 1, 1);
    bind(a, 2, 2);
    ASSERT_NE(twins.find_twin_of_entity(a), nullptr);
    EXPECT_EQ(twins.find_twin_of_entity(a)->slot, 1);  // the earlier record
    EXPECT_EQ(twins.find_twin_of_entity(b), nullptr);
    bind(b, 3, 3);
    EXPECT_EQ(twins.find_twin_of_entity(b)->slot, 3);
    // Setting the flag does not change the generation. The lookup answers null for the finished
    // record and does not move on to the one in slot 2 until the removal has taken place.
    twins.records[0].finished = true;
    EXPECT_EQ(twins.find_twin_of_entity(a), nullptr);
    EXPECT_TRUE(twins.remove_finished());
    EXPECT_EQ(twins.find_twin_of_entity(a)->slot, 2);
    // Three binds and one removal make 4. A removal that finds nothing returns false and leaves
    // the count alone, so lookups stay valid.
    EXPECT_EQ(twins.generation, 4u);
    EXPECT_FALSE(twins.remove_finished());
    EXPECT_EQ(twins.generation, 4u);
}

// The result tells whether the entity is a twin, not whether anything was written. A field of no
// concern changes nothing, a field with a lane is pushed and makes the mirror invalid, and a field
// without a lane only marks the twin for a later retype.
TEST_F(ProjectileTwinsTest, AScriptChangeOfATwinReachesTheSlotOrMarksARetype) {
    const int e = spawn("data/t/bolt.xml");
    const int other = spawn("data/t/bolt.xml");
    ProjectileTwin& t = bind(e, 5, 3);
    t.mirror_valid = true;
    // The text has to be set before the call, which is given only the field's name and reads the
    // value from the component.
    component(e, "ProjectileComponent").fields["damage"] = "4";
    EXPECT_TRUE(mirror_twin_field_change(s, e, "ProjectileComponent", "mStartingLifetime"));
    EXPECT_TRUE(t.mirror_valid);
    EXPECT_TRUE(mirror_twin_field_change(s, e, "ProjectileComponent", "damage"));
    EXPECT_FALSE(t.mirror_valid);
    EXPECT_FALSE(t.retype_pending);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].offset, fproj_state_offset(5, 4));
    EXPECT_EQ(writes[0].as_float(), 4.0f);
    EXPECT_TRUE(mirror_twin_field_change(s, e, "ProjectileComponent", "on_collision_die"));
    EXPECT_TRUE(t.retype_pending);
    EXPECT_FALSE(mirror_twin_field_change(s, other, "ProjectileComponent", "damage"));
    EXPECT_EQ(writes.size(), 1u);
}

TEST_F(ProjectileTwinsTest, SpawnKindEntityLoadsTheModifierEntities) {
    ProjectileKind kind;
    kind.file = "data/t/bolt.xml";
    // The list is split at commas and its empty entry is skipped. What follows the "|" is not part
    // of the last file name, so extra_b still loads. Both modifiers add their components to the
    // twin entity itself.
    kind.modifiers = "data/t/extra_a.xml,,data/t/extra_b.xml|cm=water:5";
    const int e = spawn_kind_entity(world, kind, 10, 20);
    ASSERT_NE(e, 0);
    EXPECT_EQ(world.find_entity(e)->x, 10);
    EXPECT_EQ(world.get_components(e, "HomingComponent", "", true).size(), 1u);
    EXPECT_EQ(world.get_components(e, "LightComponent", "", true).size(), 1u);
    kind.file = "data/t/missing.xml";
    // A kind whose file cannot be found yields entity 0.
    EXPECT_EQ(spawn_kind_entity(world, kind, 0, 0), 0);
}

// A twin of a slot whose type is the file's kind, with its signature taken now.
ProjectileTwin& typed_twin(test::TwinFixture& f, const std::string& file, int slot) {
    const int e = f.spawn(file);
    f.read[size_t(slot)].d.x = f.type(file);
    ProjectileTwin& t = f.bind(e, slot, 40 + uint32_t(slot));
    // This is the baseline that a retype compares against. Without it even an untouched twin would
    // look changed.
    t.signature = twin_signature(&f.world, e);
    return t;
}

// A pending flag only asks for a check. The first pass finds the same signature, clears the flag
// and neither writes nor adds a type: the slot's type is still the last one, so the count is its
// index plus 1.
TEST_F(ProjectileTwinsTest, ARetypeCompilesTheLiveStateOnlyWhenTheSignatureChanged) {
    ProjectileTwin& t = typed_twin(*this, "data/t/homer.xml", 2);
    const int before = read[2].d.x;
    t.retype_pending = true;
    retype_projectile_twins(s, *kinds, system, false);
    EXPECT_FALSE(t.retype_pending);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(system.types().type_count(), before + 1);

    // The distance drops from 100 to 40, which changes the signature. The live components are
    // compiled into a new kind, its type index is written to the slot, and the signature is
    // renewed so that the same state is not compiled twice.
    component(t.entity, "HomingComponent").fields["detect_distance"] = "40";
    t.retype_pending = true;
    retype_projectile_twins(s, *kinds, system, false);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].offset, fproj_state_offset(2, fproj_lane::type));
    const ProjectileKind* retyped = system.types().kind_of_type(writes[0].as_int());
    ASSERT_NE(retyped, nullptr);
    EXPECT_FLOAT_EQ(retyped->detect_distance, 40);
    EXPECT_EQ(t.signature, twin_signature(&world, t.entity));
    // Once a slot holds another projectile the twin's changes no longer retype it.
    component(t.entity, "HomingComponent").fields["detect_distance"] = "30";
    t.retype_pending = true;
    // The twin was bound with serial 42, so a 1 here means the slot has passed to another
    // projectile, which must keep its own type.
    read[2].d.w = 1;
    retype_projectile_twins(s, *kinds, system, false);
    EXPECT_EQ(writes.size(), 1u);
}

// The player and creatures use the same codes as shooters, here 1 and 7 + 1 = 8. A twin is the
// bitwise complement of its slot, ~12 = -13, so being negative it cannot clash with them. An
// unknown entity gives 0.
TEST_F(ProjectileTwinsTest, HomingTargetCodes) {
    const int player = world.create_entity("player");
    const int creature = world.create_entity("creature");
    const int twin = spawn("data/t/bolt.xml");
    world.set_player(player);
    slot_count = 9;
    slot_entities[7] = creature;
    bind(twin, 12, 1);
    EXPECT_EQ(homing_target_code(s, player), 1);
    EXPECT_EQ(homing_target_code(s, creature), 8);
    EXPECT_EQ(homing_target_code(s, twin), ~12);
    EXPECT_EQ(homing_target_code(s, 424242), 0);
    slot_count = 7;  // slot 7 no longer in use
    EXPECT_EQ(homing_target_code(s, creature), 0);
}

// The component names its target by entity id, while the kind needs a target code. Changing
// predefined_target alters the signature, and the retype then translates the id: the creature sits
// in slot 7, which gives code 8.
TEST_F(ProjectileTwinsTest, ARetypedHomingKindIsBoundToItsTarget) {
    const int creature = world.create_entity("creature");
    slot_count = 9;
    slot_entities[7] = creature;
    ProjectileTwin& t = typed_twin(*this, "data/t/homer.xml", 3);
    component(t.entity, "HomingComponent").fields["predefined_target"] = std::to_string(creature);
    t.retype_pending = true;
    retype_projectile_twins(s, *kinds, system, false);
    ASSERT_EQ(writes.size(), 1u);
    const ProjectileKind* bound = system.types().kind_of_type(writes[0].as_int());
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->homing_target_code, 8);
}

}  // namespace
}  // namespace kr
