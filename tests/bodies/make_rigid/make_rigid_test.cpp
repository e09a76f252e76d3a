/*
 * Checks how make_rigid turns the image of an entity slot into a rigid body. The fixture joins an
 * entity table with its pixel atlas, a rigid-body table attached to a physics system, and a small
 * material table; a test adds pixels, a slot that shows them and, where needed, an entity whose
 * definition holds components, then calls make_rigid and reads the results from the body record,
 * the physics slot and the entity. The parts tests also record joints under a main slot, whose
 * make_rigid call then builds the parts as well. The last test covers rebuild_entity_bodies, which
 * frees the old body and lets a spawn callback make a new one.
 */
#include "bodies/make_rigid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "behaviours/gpu_slots_fixture.h"
#include "bodies/rebuild_entity_bodies.h"
#include "data/fixtures/added_material.h"
#include "data/material_table.h"
#include "entities/entity_def.h"
#include "physics/body_material.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace {

using kr::ComponentDef;
using kr::EntityState;
using kr::RigidBodyRecord;

// Alpha 0xFF makes the pixel solid, so it counts towards the shape.
constexpr uint32_t kSolid = 0xFF704020u;
// Bit of st.w that make_rigid sets once the image may be drawn; a slot that failed to get its body
// stays without it.
constexpr int32_t kShown = 0x20;

// The GPU entity table of the slot fixture, a rigid-body table over host
// arrays attached to a physics system, and a material table of two woods.
struct Bodies {
    kr::test::SlotsFixture f;
    std::vector<uint32_t> host = std::vector<uint32_t>(kr::kRigidHostBytes / 4);
    std::vector<uint32_t> shape_words = std::vector<uint32_t>(kr::kRigidShapeWords);
    kr::RigidBodyTable table;
    kr::phys::PhysSystem phys;
    kr::MaterialTable materials;
    std::vector<uint8_t> slot_origin = std::vector<uint8_t>(kr::kEntitySlots);
    std::vector<int> solid_pixels = std::vector<int>(kr::kEntitySlots);
    kr::BodyTables tables;
    kr::MakeRigidState state;
    // Records the ranges sent, not their contents, which is enough to tell a full upload from a
    // partial one.
    std::vector<std::pair<uint64_t, uint64_t>> shape_uploads;  // (byte offset, bytes)
    std::vector<int> cleared;
    std::vector<std::pair<int, const kr::MaterialDef*>> applied;
    // Built from the members above, and members are initialised in the order of their declaration,
    // so ctx has to stay below them. It works on this fixture's own tables, and the callbacks
    // capture this, so a Bodies must stay where it was constructed.
    kr::MakeRigidContext ctx{f.slots, table, materials, slot_origin, solid_pixels, tables, state, {}, {}};

    Bodies() {
        table.bind(host.data(), shape_words.data());
        // With the physics system attached, a body added to the table also appears there under the
        // same index.
        table.phys = &phys;
        // wood becomes index 0 and plank index 1. Several tests depend on this order, through
        // ex5.z (index + 1) and through a part that names its material by number.
        add_material("wood", {{"solid_friction", "0.8"},
                              {"solid_restitution", "0.05"},
                              {"density", "2.5"},
                              {"burnable", "1"},
                              {"fire_hp", "40"},
                              {"autoignition_temperature", "60"}});
        add_material("plank", {{"platform_type", "1"}, {"solid_go_through_sand", "1"}});
        ctx.services.upload_shapes = [this](uint64_t at, const void*, uint64_t bytes) {
            shape_uploads.emplace_back(at, bytes);
        };
        ctx.services.clear_body_pixels = [this](int body) { cleared.push_back(body); };
        ctx.services.apply_body_material = [this](int body, const kr::MaterialDef* m, int) {
            applied.emplace_back(body, m);
        };
    }
    void add_material(const std::string& name, std::map<std::string, std::string, std::less<>> props) {
        kr::test::add_test_material(materials, name, std::move(props));
    }
    // Pixels in the atlas; returns their offset.
    int add_pixels(int w, int h, uint32_t word = kSolid) {
        // The offset is taken before the atlas grows, so it points at the first new pixel.
        const int at = int(f.table.atlas.size());
        f.table.atlas.resize(f.table.atlas.size() + size_t(w) * size_t(h), word);
        return at;
    }
    // An image slot (kind 4) at (x, y) drawn from the atlas pixels at `offset`.
    int add_image_slot(int offset, int w, int h, float x = 100, float y = 200, int origin_x = 2, int origin_y = 3) {
        // Slots are handed out in the order of the calls, and the expected log lines below rely on
        // the resulting numbers.
        const int slot = f.add(kr::test::record_of_kind(kr::EntityKind::body, x, y));
        kr::SpriteInstance sp;
        sp.slot = slot;
        sp.stand = {offset, w, h};
        // The origin is the image pixel that sits at (x, y), so the image's left edge is at x -
        // origin_x.
        sp.offset_x = origin_x;
        sp.offset_y = origin_y;
        f.table.sprites.push_back(sp);
        return slot;
    }
    // Gives the slot an entity of `file` whose definition holds `components`.
    void give_entity(int slot, const std::string& file, std::vector<ComponentDef> components) {
        // Both directions of the link are needed, from entity to slot and from slot to entity, and
        // the filename must equal the key of the definition. A second call with the same file
        // replaces the earlier definition.
        const int id = f.world.create_entity("");
        f.world.find_entity(id)->filename = file;
        f.world.find_entity(id)->gpu_slot = slot;
        f.slot_entities[size_t(slot)] = id;
        auto def = kr::make_entity_def();
        def->key = file;
        def->components = std::move(components);
        f.table.defs.defs[file] = std::move(def);
    }
    int body_of(int owner) const {
        for (int i = 0; i < *table.count; ++i)
            if (!table.is_free(i) && table.record(i).owner == owner) return i;
        // Doubles as the expected value where a slot must not get a body.
        return -1;
    }
    EntityState& ent(int slot) { return f.host[size_t(slot)]; }
};

TEST(MakeRigid, ImagesUpTo128GetABodyAtTheirOrigin) {
    Bodies b;
    std::vector<uint32_t>& atlas = b.f.table.atlas;
    const int big = b.add_image_slot(b.add_pixels(128, 128), 128, 128);
    const int at = b.add_pixels(4, 2);
    // Alpha 0x7F counts as transparent, so 4 x 2 - 1 = 7 solid pixels remain.
    atlas[size_t(at) + 1] = 0x7F000000u;  // one transparent pixel
    const int small = b.add_image_slot(at, 4, 2, 50.5f, 60.0f, 1, 1);
    // One pixel over the limit of 128 in width, although the image has far fewer pixels than the
    // 128 x 128 one that is accepted.
    const int wide = b.add_image_slot(b.add_pixels(129, 1), 129, 1);
    const int clear = b.add_image_slot(b.add_pixels(3, 3, 0), 3, 3);
    EntityState creature = kr::test::record_of_kind(kr::EntityKind::walker);
    // A slot of another kind; make_rigid has to pass it by.
    const int walker = b.f.add(creature);
    for (const int slot : {big, small, wide, clear, walker}) kr::make_rigid(b.ctx, slot);

    EXPECT_GE(b.body_of(big), 0);
    EXPECT_EQ(b.body_of(wide), -1);
    EXPECT_EQ(b.body_of(clear), -1);
    EXPECT_EQ(b.body_of(walker), -1);
    EXPECT_EQ(b.ent(wide).st.w & kShown, 0);

    const int body = b.body_of(small);
    ASSERT_GE(body, 0);
    const RigidBodyRecord& r = b.table.record(body);
    const kr::RigidShapeHeader& h = b.table.header(r.shape);
    // The record holds the position of the centroid, not of the image's corner: x minus the origin
    // gives the left edge, and the centroid's offset within the shape is added to it.
    EXPECT_FLOAT_EQ(r.x, 50.5f - 1 + h.centroid_x);
    EXPECT_FLOAT_EQ(r.y, 60.0f - 1 + h.centroid_y);
    EXPECT_EQ(b.solid_pixels[size_t(small)], 7);
    EXPECT_EQ(b.ent(small).st.w & kShown, kShown);
    // Old pixel state is cleared once for a body that was made, in the order of the calls, and not
    // for the slots that got none.
    EXPECT_EQ(b.cleared, (std::vector<int>{b.body_of(big), body}));
    // The physics system got the same body: slot id = record index.
    EXPECT_TRUE(b.phys.slots[size_t(body)].live);
    // The slot's fire state went up zeroed, its flags with the shown bit.
    const auto writes = b.f.ent_writes();
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::pair<uint64_t, size_t>{kr::test::ent_byte(small, 224), 16}),
              writes.end());
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::pair<uint64_t, size_t>{kr::test::ent_byte(small, 76), 4}),
              writes.end());
}

TEST(MakeRigid, ImagesShareAShapeUntilTheBufferCompacts) {
    Bodies b;
    // Both slots use the same atlas offset and size, which is what lets them share a shape.
    const int at = b.add_pixels(5, 5);
    const int first = b.add_image_slot(at, 5, 5);
    const int second = b.add_image_slot(at, 5, 5);
    kr::make_rigid(b.ctx, first);
    kr::make_rigid(b.ctx, second);
    EXPECT_EQ(b.table.shape_count, 1);
    EXPECT_EQ(b.table.record(b.body_of(second)).shape, 0);
    // Headers, then the new words from 8192 on; the second body uploads nothing.
    const uint64_t used = b.table.shape_words;
    // The headers take the first 8192 words, or 32768 bytes. A second shape would show up here as
    // further uploads.
    EXPECT_EQ(b.shape_uploads, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 32768}, {8192 * 4, (used - 8192) * 4}}));

    // The remaining 511 slots are taken by shapes no record uses: the next new
    // image compacts them away, and the cached shape is made again afterwards.
    const std::vector<uint32_t> px(4, kSolid);
    // The assertion makes sure that the slots up to 511 really are filled; otherwise the next
    // image would find a free one and nothing would be compacted.
    for (int k = 1; k < 512; ++k) ASSERT_EQ(b.table.add_shape(*kr::make_rigid_shape(px.data(), 2, 2)), k);
    b.shape_uploads.clear();
    kr::make_rigid(b.ctx, b.add_image_slot(b.add_pixels(3, 3), 3, 3));
    // The epoch moves on with the compaction, which tells the cache that its shape indexes may be
    // out of date.
    EXPECT_EQ(b.table.shape_epoch, 1u);
    EXPECT_EQ(b.shape_uploads.front(), (std::pair<uint64_t, uint64_t>{0, 32768}));
    EXPECT_EQ(b.shape_uploads.back().first, 8192u * 4);  // all words again after the move
    const int third = b.add_image_slot(at, 5, 5);
    kr::make_rigid(b.ctx, third);
    // After the compaction the shape still used by two bodies is 0 and the 3 x 3 image took 1. The
    // cached entry for the 5 x 5 image is from before, so the image gets a new shape, 2, although
    // shape 0 has the same pixels.
    EXPECT_EQ(b.table.record(b.body_of(third)).shape, 2);
}

TEST(MakeRigid, DefinitionsDecideBodyMaterialAndFlags) {
    Bodies b;
    auto body_component = [](const char* type, std::map<std::string, std::string> attrs) {
        return ComponentDef{type, std::move(attrs)};
    };
    // The three slots share one image, so the differences below come from their definitions alone.
    const int at = b.add_pixels(6, 6);
    const int crate = b.add_image_slot(at, 6, 6);
    b.give_entity(crate, "data/entities/props/crate.xml",
                  {body_component("PhysicsImageShapeComponent", {{"material", "wood"}}),
                   body_component("PhysicsBodyComponent", {{"linear_damping", "0.5"}, {"is_bullet", "1"}}),
                   body_component("PhysicsBody2Component", {{"angular_damping", "0.25"}, {"is_static", "true"}})});
    const int plank = b.add_image_slot(at, 6, 6);
    b.give_entity(plank, "data/entities/props/plank.xml",
                  {body_component("PhysicsImageShapeComponent", {{"material", "plank"}}),
                   body_component("PhysicsBody2Component", {{"fixed_rotation", "1"}})});
    const int sign = b.add_image_slot(at, 6, 6);
    // This slot has an entity whose definition has no physics body component, so it gets no body.
    // A slot without any entity, as in the tests above, does get one.
    b.give_entity(sign, "data/entities/props/sign.xml", {body_component("SpriteComponent", {})});
    for (const int slot : {crate, plank, sign}) kr::make_rigid(b.ctx, slot);

    EXPECT_EQ(b.body_of(sign), -1);  // no physics body component
    const int cb = b.body_of(crate);
    ASSERT_GE(cb, 0);
    const RigidBodyRecord& c = b.table.record(cb);
    EXPECT_EQ(c.friction, 0.8f);
    EXPECT_EQ(c.restitution, 0.05f);
    EXPECT_EQ(c.density, 2.5f);
    // wood has no platform_type, so the flag is set; plank sets platform_type to 1 and is expected
    // without it.
    EXPECT_EQ(c.flags & kr::rigid_flag::not_platform, kr::rigid_flag::not_platform);
    // The second body component overrides the first: damping 0 and 0.25, no bullet.
    EXPECT_EQ(c.linear_damping, 0.0f);
    EXPECT_EQ(c.angular_damping, 0.25f);
    EXPECT_EQ(c.flags & kr::rigid_flag::bullet, 0u);
    EXPECT_FALSE(b.phys.slots[size_t(cb)].is_static);  // "true" is not "1"
    // Burnable wood: fire hit points + 1, its autoignition, material index + 1.
    EXPECT_EQ(b.ent(crate).ex5.x, 41.0f);
    EXPECT_EQ(b.ent(crate).ex5.y, 60.0f);
    EXPECT_EQ(b.ent(crate).ex5.z, 1.0f);

    const int pb = b.body_of(plank);
    ASSERT_GE(pb, 0);
    const RigidBodyRecord& p = b.table.record(pb);
    // sink follows from solid_go_through_sand, and not_platform must be absent. Masking with both
    // flags checks the two at once.
    EXPECT_EQ(p.flags & (kr::rigid_flag::not_platform | kr::rigid_flag::sink), kr::rigid_flag::sink);
    // plank sets no solid_friction, so this is the default.
    EXPECT_EQ(p.friction, 0.3f);
    EXPECT_TRUE(b.phys.slots[size_t(pb)].fixed_rotation);
    // A main image that does not burn gets 1e9, whereas a part made of the same material gets 0,
    // as a later test expects.
    EXPECT_EQ(b.ent(plank).ex5.x, 1e9f);  // not burnable
    EXPECT_EQ(b.ent(plank).ex5.z, 2.0f);
    // The sign got no body, so the material callback ran for the crate and the plank alone, in
    // that order.
    ASSERT_EQ(b.applied.size(), 2u);
    EXPECT_EQ(b.applied[1].second, b.materials.find("plank"));
}

TEST(MakeRigid, StaticOversizeImagesAndPartSlots) {
    Bodies b;
    // The height of 200 is over the limit, so no body can be made. The image is shown all the same
    // because its definition makes it static, unlike the oversize image in the first test.
    const int tower = b.add_image_slot(b.add_pixels(10, 200), 10, 200);
    b.give_entity(tower, "data/entities/props/tower.xml",
                  {ComponentDef{"PhysicsBodyComponent", {{"is_static", "0"}}},
                   ComponentDef{"PhysicsBody2Component", {{"is_static", "1"}}}});
    const int part = b.add_image_slot(b.add_pixels(4, 4), 4, 4);
    // A part is known in three places: the joint list of its main slot, the set of shape slots and
    // its slot origin. The joint list is how the tower's call reaches the part to show it.
    b.f.table.shape_joints[tower].push_back(kr::BodyShapeJoint{.slot = part});
    b.f.table.shape_slots.insert(part);
    b.slot_origin[size_t(part)] = 2;

    kr::make_rigid(b.ctx, tower);
    EXPECT_EQ(b.body_of(tower), -1);
    EXPECT_EQ(b.ent(tower).st.w & kShown, kShown);
    EXPECT_EQ(b.ent(part).st.w & kShown, kShown);

    testing::internal::CaptureStdout();
    // Called on its own, a part slot is refused with a log line; it gets a body while the state
    // says that parts are being built.
    kr::make_rigid(b.ctx, part);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rigid skipped reused body-part slot 1 (origin 2)\n");
    EXPECT_EQ(b.body_of(part), -1);
    b.state.building_part_bodies = true;  // the nested call for the parts
    kr::make_rigid(b.ctx, part);
    EXPECT_GE(b.body_of(part), 0);
}

TEST(MakeRigid, RandomLaunchDrawsThreeNumbers) {
    Bodies b;
    // The array must hold as many numbers as make_rigid draws, and next counts them. The three
    // values differ, so taking them in another order would change the velocities.
    const double draws[] = {0.75, 0.5, 0.0};
    int next = 0;
    b.ctx.services.random_unit = [&] { return draws[next++]; };
    b.state.random_launch = true;
    const int slot = b.add_image_slot(b.add_pixels(2, 2), 2, 2);
    kr::make_rigid(b.ctx, slot);
    const RigidBodyRecord& r = b.table.record(b.body_of(slot));
    EXPECT_FLOAT_EQ(r.vx, -0.45f);
    EXPECT_FLOAT_EQ(r.vy, -0.7f);
    EXPECT_FLOAT_EQ(r.omega, 0.0375f);
    EXPECT_EQ(next, 3);
}

TEST(MakeRigid, LinesOfBodiesAndOfAllocationFailures) {
    Bodies b;
    b.ctx.switches.body_log = true;
    // 12.25 is exact in binary, so printing one decimal rounds the tie to the even digit and the
    // log shows 12.2.
    const int crate = b.add_image_slot(b.add_pixels(4, 4), 4, 4, 12.25f, 30.0f);
    b.give_entity(crate, "data/entities/props/crate.xml", {ComponentDef{"PhysicsBodyComponent", {}}});
    testing::internal::CaptureStdout();
    kr::make_rigid(b.ctx, crate);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "rigid slot 0 body 0: data/entities/props/crate.xml at (12.2, 30.0)\n");

    // A live shape of 1015 x 1015 words leaves too little for a 128 x 128 image.
    const int big =
        b.table.add_shape(*kr::make_rigid_shape(std::vector<uint32_t>(1015 * 1015, kSolid).data(), 1015, 1015));
    // A body that uses the shape keeps it from being compacted away, so the space really stays
    // taken. The owner 4000 is far from the slots used here.
    ASSERT_GE(b.table.add_body(big, 4000, 0, 0, 0, 0), 0);
    const int large = b.add_image_slot(b.add_pixels(128, 128), 128, 128);
    testing::internal::CaptureStdout();
    kr::make_rigid(b.ctx, large);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rigid shape allocation failed: slot 1, 128x128, " +
                                                          std::to_string(b.table.shape_words) + " mask words used\n");
    // A failed slot stays hidden, so no image is shown without its body.
    EXPECT_EQ(b.ent(large).st.w & kShown, 0);

    // With every record taken the body fails after its shape was made.
    while (b.table.add_body(big, 4001, 0, 0, 0, 0) >= 0) {
    }
    // The loop above has used up the records. A 2 x 2 image still finds room for its shape, so it
    // gets past that step and fails at the next one.
    const int small = b.add_image_slot(b.add_pixels(2, 2), 2, 2);
    testing::internal::CaptureStdout();
    kr::make_rigid(b.ctx, small);
    // Shape 0 belongs to the crate and shape 1 to the large block. The image that failed above
    // took none, so this one is 2.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rigid body allocation failed: slot 2 shape 2\n");
    EXPECT_EQ(b.ent(small).st.w & kShown, 0);
}


// An image slot of a 6 x 6 crate whose entity's definition holds `components`.
int crate_with(Bodies& b, std::vector<ComponentDef> components, const std::string& file = "data/entities/crate.xml") {
    // Without a file argument, crates share one definition key, so a second call in the same
    // Bodies would replace the first crate's definition.
    const int slot = b.add_image_slot(b.add_pixels(6, 6), 6, 6);
    b.give_entity(slot, file, std::move(components));
    return slot;
}

// The smallest definition that still gets a body: one body component with default values.
ComponentDef body2() { return ComponentDef{"PhysicsBody2Component", {}}; }

TEST(MakeRigidParts, CollisionDamageFromTheDefinition) {
    struct Case {
        std::map<std::string, std::string> attrs;
        bool component;
        float threshold;
        // A negative value means that no entry is expected in damage_multipliers.
        double multiplier;
    };
    // The definition gives the threshold in px/s and the record keeps px per frame: 120 / 60 = 2.
    // A component without attributes yields 1 and 1/60; without the component the threshold is 0
    // and no multiplier is stored.
    for (const Case& c : {Case{{{"speed_threshold", "120"}, {"damage_multiplier", "0.05"}}, true, 2.0f, 0.05},
                          Case{{}, true, 1.0f, 0.016666668}, Case{{}, false, 0.0f, -1}}) {
        Bodies b;
        std::vector<ComponentDef> defs{body2()};
        if (c.component) defs.push_back(ComponentDef{"PhysicsBodyCollisionDamageComponent", c.attrs});
        const int slot = crate_with(b, defs);
        kr::make_rigid(b.ctx, slot);
        const int body = b.body_of(slot);
        EXPECT_FLOAT_EQ(b.table.record(body).speed_threshold, c.threshold);
        const auto m = b.tables.damage_multipliers.find(body);
        if (c.multiplier < 0)
            EXPECT_EQ(m, b.tables.damage_multipliers.end());
        else
            EXPECT_DOUBLE_EQ(m->second, c.multiplier);
    }
}

TEST(MakeRigidParts, NailsToTheWallAndToSurfaces) {
    struct Case {
        const char* nail;
        const char* breakable;
        bool no_nail;
        bool nailed;
        // Expected nail_break: 1 for a nail that can break, 0 for one that cannot.
        float break_flag;
    };
    // The third row shows that "true" does not count as "1"; in the fourth the no_nail switch
    // overrules a valid nail.
    for (const Case& c : {Case{"1", "1", false, true, 1.0f}, Case{"1", "0", false, true, 0.0f},
                          Case{"true", "1", false, false, 0}, Case{"1", "1", true, false, 0}}) {
        Bodies b;
        b.ctx.switches.no_nail = c.no_nail;
        const int slot = crate_with(b, {body2(), ComponentDef{"PhysicsJointComponent", {{"nail_to_wall", c.nail},
                                                                                         {"breakable", c.breakable},
                                                                                         {"pos_x", "3"},
                                                                                         {"pos_y", "1"}}}});
        kr::make_rigid(b.ctx, slot);
        const RigidBodyRecord& r = b.table.record(b.body_of(slot));
        EXPECT_EQ((r.flags & kr::rigid_flag::nailed) != 0, c.nailed) << c.nail << c.no_nail;
        // Without a nail the other nail fields are not checked.
        if (!c.nailed) continue;
        EXPECT_EQ(r.nail_x, 3.0f);
        EXPECT_EQ(r.nail_y, 1.0f);
        EXPECT_EQ(r.nail_strength, -1.0f);
        EXPECT_EQ(r.nail_break, c.break_flag);
    }

    // A joint the scripts added nails to the surface, less the definition's root offsets.
    for (const bool forced : {false, true}) {
        Bodies b;
        // When set, the switch replaces the break force given by the component, 0.5.
        if (forced) b.ctx.switches.nail_break_force = 2.5;
        const int slot = crate_with(b, {ComponentDef{"PhysicsBody2Component", {{"root_offset_x", "2"},
                                                                                {"root_offset_y", "4"}}},
                                        ComponentDef{"PhysicsImageShapeComponent", {{"body_id", "7"}}}});
        // The joint is added to the entity rather than to its definition, and it has to be there
        // before make_rigid runs. Its body1_id 7 matches the body_id of the image shape.
        b.f.world.find_entity(b.f.slot_entities[size_t(slot)])
            ->extra_components.push_back(ComponentDef{"PhysicsJoint2Component",
                                                      {{"type", "REVOLUTE_JOINT_ATTACH_TO_NEARBY_SURFACE"},
                                                       {"body1_id", "7"},
                                                       {"offset_x", "5"},
                                                       {"offset_y", "6"},
                                                       {"break_force", "0.5"}}});
        kr::make_rigid(b.ctx, slot);
        const int body = b.body_of(slot);
        const kr::phys::BodySlot& ps = b.phys.slots[size_t(body)];
        double root_x = 0, root_y = 0;
        // The offsets are read back through the definition, so the test follows whatever that
        // function returns and does not repeat its rule.
        b.f.table.defs.get("data/entities/crate.xml")->physics_body_offsets(root_x, root_y);
        EXPECT_TRUE(ps.surface_nail);
        EXPECT_DOUBLE_EQ(ps.nail_x, 5 - root_x);
        EXPECT_DOUBLE_EQ(ps.nail_y, 6 - root_y);
        EXPECT_DOUBLE_EQ(ps.ray_y, -10);
        EXPECT_DOUBLE_EQ(ps.nail_break, forced ? 2.5 : 0.5);
    }
}

TEST(MakeRigidParts, HitboxAndLiquidContainers) {
    struct Case {
        const char* mix;
        bool hitbox;
        bool liquid;
    };
    // Both mixes add up to 300. The second differs in two ways, with a hitbox and with two
    // materials, and is expected to show no liquid.
    for (const Case& c : {Case{"water:300", false, true}, Case{"water:200;wood:100", true, false}}) {
        Bodies b;
        // Becomes index 2, after wood and plank, which is why index + 1 below is 3.
        b.add_material("water", {});
        b.materials.materials.back().wang_color = 0xff2040a0u;  // no graphics colour
        const int slot = crate_with(b, {body2()});
        const int entity = b.f.slot_entities[size_t(slot)];
        if (c.hitbox) b.f.world.add_component(entity, "HitboxComponent", {});
        b.f.world.add_component(entity, "MaterialInventoryComponent",
                                {{"leak_on_damage_percent", "0.5"}, {"count_per_material_type.mix", c.mix}});
        b.ent(slot).hp.x = 5;
        // The first two values should come back in ex10.x and ex10.w for the container.
        b.ent(slot).a = {40, 50, 0, 0};
        kr::make_rigid(b.ctx, slot);
        const EntityState& e = b.ent(slot);
        EXPECT_EQ(e.ex7.w, c.hitbox ? 0.0f : 1.0f);
        if (!c.liquid) {
            EXPECT_EQ(e.ex7.y, 0.0f);
            EXPECT_EQ(e.ex3.x, 0);
            continue;
        }
        EXPECT_EQ(e.ex7.y, 300.0f);
        EXPECT_EQ(e.ex7.z, 3.0f);
        EXPECT_EQ(e.ex3.x, 3);
        // The low 24 bits are the wang_color without its alpha, 0x2040a0, used because there is no
        // graphics colour.
        EXPECT_EQ(uint32_t(e.ex3.y), 0x42040a0u);
        EXPECT_EQ(e.ex10.x, 40.0f);
        EXPECT_EQ(e.ex10.w, 50.0f);
    }
}

// A main image in slot `main` and two part images that the spawner recorded for it.
struct Jointed {
    Bodies b;
    int main = -1, board = -1, weight = -1;
    // parts is taken by value because the slots are filled in here. The filler slots push the main
    // image to a higher number, so that values made from the slot can be told from 0.
    Jointed(std::vector<kr::BodyShapeJoint> parts, int filler_slots = 0) {
        for (int i = 0; i < filler_slots; ++i) b.f.add(EntityState{});
        main = crate_with(b, {body2(), ComponentDef{"PhysicsImageShapeComponent", {{"body_id", "1"}}}});
        for (kr::BodyShapeJoint& part : parts) {
            part.slot = b.add_image_slot(b.add_pixels(4, 4), 4, 4);
            b.f.table.shape_slots.insert(part.slot);
            b.f.table.shape_joints[main].push_back(part);
        }
        // One call on the main slot builds the parts too; the test does not call make_rigid for
        // them.
        kr::make_rigid(b.ctx, main);
    }
    int part_slot(size_t i) { return b.f.table.shape_joints[main][i].slot; }
};

TEST(MakeRigidParts, PartsJoinTheBodyTheirRecordNames) {
    // Names itself body 2 and hangs on body 1, the body_id of the main image. The next two records
    // are copies with other links.
    kr::BodyShapeJoint revolute{.material = "wood", .angular_damping = 0.5, .body_id = "2", .body1_id = "1",
                                .revolute = 1, .break_force = 1.5, .joint_id = 3};
    kr::BodyShapeJoint on_part = revolute;
    on_part.body_id = "3";
    on_part.body1_id = "2";  // hangs on the first part
    on_part.joint_id = 0;
    kr::BodyShapeJoint unknown = revolute;
    unknown.body_id = "4";
    unknown.body1_id = "9";  // names nothing: the main body
    kr::BodyShapeJoint plain{.material = "1"};  // a leading digit: material index 1 ("plank")
    Jointed j({revolute, on_part, unknown, plain}, 40);
    ASSERT_EQ(j.main, 40);
    // Bodies are looked up through their owner slot, so the checks do not depend on the order in
    // which the records were made.
    const int main_body = j.b.body_of(j.main);
    const kr::phys::BodySlot& main_slot = j.b.phys.slots[size_t(main_body)];
    ASSERT_EQ(main_slot.joints.size(), 3u);  // to the first part, the unknown one and the plain one
    const int first = j.b.body_of(j.part_slot(0));
    EXPECT_EQ(main_slot.joints[0].other, first);
    // Kind 2 is the revolute joint and kind 1, further down, the plain one.
    EXPECT_EQ(main_slot.joints[0].kind, 2);
    // The main slot goes above the low 8 bits and the joint's own number into them: 40 x 256 + 3 =
    // 10243. Entities that use the same number thus get different ids.
    EXPECT_EQ(main_slot.joints[0].joint_id, 40 * 256 + 3);
    EXPECT_DOUBLE_EQ(main_slot.joints[0].break_force, 1.5);
    const kr::phys::BodySlot& first_slot = j.b.phys.slots[size_t(first)];
    // The second part hangs on the first, so its joint is stored with the first part's body and is
    // not among those of the main body.
    ASSERT_EQ(first_slot.joints.size(), 1u);
    EXPECT_EQ(first_slot.joints[0].other, j.b.body_of(j.part_slot(1)));
    EXPECT_EQ(first_slot.joints[0].joint_id, -1);  // group 0
    EXPECT_EQ(main_slot.joints[1].other, j.b.body_of(j.part_slot(2)));
    EXPECT_EQ(main_slot.joints[2].kind, 1);
    EXPECT_EQ(main_slot.joints[2].joint_id, -1);
    EXPECT_DOUBLE_EQ(main_slot.joints[2].break_force, 0);

    // One collision group for the entity; parts keep the main body as theirs, the slot's hp and word 55.
    const int group = j.b.state.body_collision_group_counter;
    EXPECT_EQ(group, 1);
    for (size_t i = 0; i < 4; ++i) {
        const int body = j.b.body_of(j.part_slot(i));
        EXPECT_EQ(j.b.table.record(body).group, float(group));
        EXPECT_EQ(j.b.tables.part_main_body.at(body), main_body);
        // The main slot is 40, and a part stores that slot + 1 rather than its own.
        EXPECT_EQ(j.b.table.record(body).origin_plus_one, 41.0f);
        EXPECT_EQ(j.b.ent(j.part_slot(i)).hp.x, 1e9f);
    }
    EXPECT_EQ(j.b.table.record(main_body).group, float(group));
    const RigidBodyRecord& wood = j.b.table.record(first);
    EXPECT_EQ(wood.density, 2.5f);
    // The damping comes from the part's record, while the density comes from its material.
    EXPECT_EQ(wood.angular_damping, 0.5f);
    EXPECT_EQ(j.b.ent(j.part_slot(0)).ex5.x, 41.0f);  // burnable wood
    EXPECT_EQ(j.b.ent(j.part_slot(3)).ex5.x, 0.0f);   // plank does not burn
    EXPECT_EQ(j.b.table.record(j.b.body_of(j.part_slot(3))).flags & kr::rigid_flag::not_platform, 0u);
}

TEST(MakeRigidParts, JointBreakSwitchAndPartsWithoutBodies) {
    kr::BodyShapeJoint revolute{.body_id = "2", .body1_id = "1", .revolute = 1, .break_force = 1.5, .joint_id = 3};
    Bodies b;
    b.ctx.switches.no_joint_break = true;
    const int main = crate_with(b, {body2()});
    revolute.slot = b.add_image_slot(b.add_pixels(4, 4), 4, 4);
    // Copied after the slot was set, so it has to be given a slot of its own.
    kr::BodyShapeJoint empty = revolute;
    empty.slot = b.add_image_slot(b.add_pixels(3, 3, 0), 3, 3);  // fully transparent: no body
    for (const kr::BodyShapeJoint& p : {revolute, empty}) {
        b.f.table.shape_slots.insert(p.slot);
        b.f.table.shape_joints[main].push_back(p);
    }
    b.ent(empty.slot).hp.x = 7;
    kr::make_rigid(b.ctx, main);
    const kr::phys::BodySlot& main_slot = b.phys.slots[size_t(b.body_of(main))];
    ASSERT_EQ(main_slot.joints.size(), 1u);
    // The switch turns the record's break force of 1.5 into 0.
    EXPECT_DOUBLE_EQ(main_slot.joints[0].break_force, 0);
    EXPECT_EQ(b.body_of(empty.slot), -1);
    // A part that got no body keeps its hit points; one with a body would be set to 1e9. Its image
    // has no joint and no entry in part_main_body either.
    EXPECT_EQ(b.ent(empty.slot).hp.x, 7.0f);
    EXPECT_EQ(b.tables.part_main_body.size(), 1u);
}

TEST(MakeRigidParts, RebuildFreesTheOldBodiesForScriptAddedShapes) {
    for (const bool added : {true, false}) {
        Bodies b;
        b.f.frame = 12;
        const int slot = crate_with(b, {body2(), ComponentDef{"PhysicsImageShapeComponent", {{"body_id", "1"}}}},
                                    "data/entities/box.xml");
        kr::make_rigid(b.ctx, slot);
        const int entity = b.f.slot_entities[size_t(slot)];
        // The pointer is read again after the rebuild. No entity is created in between, so it
        // still refers to this one.
        kr::EntityRecord* record = b.f.world.find_entity(entity);
        // Repeats the body_id that the definition already has. On its own it must not cause a
        // rebuild, which is the case where added is false.
        b.f.world.add_component(entity, "PhysicsImageShapeComponent", {{"body_id", "1"}});
        if (added) b.f.world.add_component(entity, "PhysicsImageShapeComponent", {{"body_id", "2"}});
        int spawned = 0;
        // Stands in for the spawner: it gives the entity a new image slot, links both directions
        // and makes the body. It runs inside rebuild_entity_bodies, so the links must be in place
        // before make_rigid looks for the definition.
        b.f.world.callbacks.on_entity_spawned = [&](int id) {
            ++spawned;
            const int again = b.add_image_slot(b.add_pixels(6, 6), 6, 6);
            b.f.slot_entities[size_t(again)] = id;
            b.f.world.find_entity(id)->gpu_slot = again;
            kr::make_rigid(b.ctx, again);
        };
        testing::internal::CaptureStdout();
        kr::rebuild_entity_bodies(b.f.slots, b.table, true, entity);
        const std::string out = testing::internal::GetCapturedStdout();
        if (!added) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(spawned, 0);
            // Without a new shape the old body has to survive untouched.
            EXPECT_GE(b.body_of(slot), 0);
            continue;
        }
        // The message counts one component, not two, because the repeated body_id 1 is left out.
        EXPECT_EQ(out, "frame 12: data/entities/box.xml " + std::to_string(entity) +
                           " made its bodies again (1 script components), slot 0 -> 1\n");
        EXPECT_EQ(b.body_of(slot), -1);
        EXPECT_GE(b.body_of(1), 0);
        // The old slot lets go of its entity, is flagged as freed and gets a kill mark, so nothing
        // goes on treating it as the box.
        EXPECT_EQ(b.f.slot_entities[0], 0);
        EXPECT_NE(b.ent(slot).st.w & kr::ent_flag::freed, 0);
        EXPECT_EQ(b.f.kill_marks[0][size_t(slot)], 1);
        // The repeated shape is dropped from the entity and the one with body_id 2 stays.
        ASSERT_EQ(record->extra_components.size(), 1u);
        EXPECT_EQ(record->extra_components[0].attrs.at("body_id"), "2");
    }
}

}  // namespace
