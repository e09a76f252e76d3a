/*
 * Checks what a dying creature leaves behind: a circle that converts cells to a material, or
 * ragdoll parts with bodies, joints and blood. Deaths builds the world in host memory, and a case
 * then adds a damage model, pictures or a request before it calls handle_entity_death for the
 * whole path or make_corpse for the parts alone. Parts come back as slot numbers, which body_of
 * turns into body records. Calls within one case share the entity table, the body table and the
 * corpse state, so a later corpse meets the groups, freed slots and part count of the earlier
 * ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "behaviours/bleeding.h"
#include "behaviours/entity_slot_uploads.h"
#include "behaviours/gpu_slots_fixture.h"
#include "bodies/corpse_parts.h"
#include "bodies/entity_death.h"
#include "bodies/make_rigid.h"
#include "bodies/physics_state.h"
#include "data/fixtures/added_material.h"
#include "data/fixtures/scratch_archive.h"
#include "data/material_table.h"
#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "lua/random_unit.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr {
namespace {

constexpr uint32_t kSolid = 0xFF802020u;
const std::string kRagdoll = "data/ragdolls/kr_test/filenames.txt";

// A picture of w x h with the given columns solid in every row.
Image picture(int w, int h, int first_column, int last_column) {
    Image image{w, h, std::vector<uint32_t>(size_t(w) * h, 0)};
    // A last column before the first one leaves the picture blank, as picture(4, 4, 0, -1) does
    // below.
    for (int row = 0; row < h; ++row)
        for (int col = first_column; col <= last_column; ++col) image.pixels[size_t(row) * w + col] = kSolid;
    return image;
}

// A creature slot with an entity, the physics state and makeRigid over a host-memory body table, and an
// archive with a ragdoll list naming the pictures the cases put into the picture cache.
struct Deaths {
    test::ScratchArchive archive;
    // Members are built in the order they are declared, so archive has to stand before f, which
    // takes a pointer into it.
    test::SlotsFixture f{&archive.wak()};
    std::vector<uint32_t> host = std::vector<uint32_t>(kRigidHostBytes / 4);
    std::vector<uint32_t> shape_words = std::vector<uint32_t>(kRigidShapeWords);
    PhysicsState physics;
    MaterialTable materials;
    EntityUploads uploads;
    GoreState gore;
    std::mt19937 rng{99};
    std::unique_ptr<MakeRigidContext> rigid;
    std::unique_ptr<EntityDeath> death;
    std::vector<std::string> sounds;
    std::vector<int> pixel_blocks;
    int creature = 0, slot = -1;

    explicit Deaths(const std::string& ragdoll_list = "data/ragdolls/kr_test/a.png\ndata/ragdolls/kr_test/b.png\n")
        : archive({{kRagdoll, test::bytes_of(ragdoll_list)}}) {
        // The table must exist and be bound before the MakeRigidContext is built, because that
        // dereferences physics.table. The table's phys is a raw pointer, and physics.system owns
        // the object behind it.
        physics.table = std::make_unique<RigidBodyTable>();
        physics.table->bind(host.data(), shape_words.data());
        physics.system = std::make_unique<phys::PhysSystem>();
        physics.table->phys = physics.system.get();
        // The order of these calls fixes the indices that the cases write as plain numbers: meat
        // is 1 and blood is 2. Add new materials at the end.
        add_material("air", {});
        add_material("meat", {{"density", "1"}, {"burnable", "1"}, {"fire_hp", "30"}});
        add_material("blood", {});
        add_material("rotten_meat", {});
        uploads.atlas_capacity_words = 1 << 20;
        f.g.entInst.size = uint64_t(8192) * 64;
        f.g.entInst.buf = f.g.ents.buf;
        // 4 << 20 bytes hold exactly the 1 << 20 four-byte words set as the atlas capacity.
        f.g.entTex.size = uint64_t(4) << 20;
        f.g.entTex.buf = f.g.ents.buf;
        rigid = std::unique_ptr<MakeRigidContext>(new MakeRigidContext{
            f.slots, *physics.table, materials, physics.slot_origin, physics.body_solid_pixels, physics.body_tables,
            physics.make_rigid_state, {}, {}});
        physics.make_rigid = make_rigid_function(*rigid);
        death = std::unique_ptr<EntityDeath>(
            new EntityDeath{{f.slots, uploads, physics, materials, &archive.wak(), rng}, gore, false, {}});
        // The callback keeps a pointer to this fixture, so a Deaths object must stay where it was
        // built.
        death->services.play_entity_audio_event = [this](int, const std::string& e) { sounds.push_back(e); };
        EntityState e = test::record_of_kind(EntityKind::walker, 100, 200);
        e.ex3.x = 3;  // bleeds blood
        e.ex3.y = 0x112233;
        creature = f.add_entity(e);
        slot = f.world.find_entity(creature)->gpu_slot;
        // This has to equal the key under which define() stores the definition, or the death would
        // not find the damage model.
        f.world.find_entity(creature)->filename = "data/entities/kr_test.xml";
        SpriteInstance sp;
        sp.slot = slot;
        // The creature's own picture is 8 x 8 at the start of the atlas. Its offsets 2 and 3 are
        // repeated as the origin in request().
        sp.stand = {0, 8, 8};
        sp.offset_x = 2;
        sp.offset_y = 3;
        f.table.sprites.push_back(sp);
        // Both counters are read after the sprite is in the table, so they include it.
        uploads.packed_instances = f.table.sprites.size();
        uploads.copied_atlas_words = f.table.atlas.size();
    }
    void add_material(const std::string& name, std::map<std::string, std::string, std::less<>> props) {
        test::add_test_material(materials, name, std::move(props));
    }
    void define(std::map<std::string, std::string> damage_model) {
        auto def = make_entity_def();
        def->key = "data/entities/kr_test.xml";
        def->components.push_back({"DamageModelComponent", std::move(damage_model)});
        // std::move is only a cast here: def gives up its object inside the assignment, after
        // def->key has been read for the index.
        f.table.defs.defs[def->key] = std::move(def);
    }
    void images(const Image& a, const Image& b) {
        physics.corpses.ragdoll_images["data/ragdolls/kr_test/a.png"] = a;
        physics.corpses.ragdoll_images["data/ragdolls/kr_test/b.png"] = b;
    }
    // Takes a slot number, not an entity id, and gives the first live body record that slot owns,
    // or -1. Freed records are passed over, so -1 also shows that a slot's body is gone.
    int body_of(int owner) const {
        for (int i = 0; i < *physics.table->count; ++i)
            if (!physics.table->is_free(i) && physics.table->record(i).owner == owner) return i;
        return -1;
    }
    // Asks for both pictures, so it yields two parts unless a case shortens images. The blood
    // fields keep their defaults, and the spray case sets them itself.
    CorpseRequest request() {
        CorpseRequest r;
        r.dead = &f.host[size_t(slot)];
        r.slot = slot;
        r.origin_x = 2;
        r.origin_y = 3;
        r.images = {"data/ragdolls/kr_test/a.png", "data/ragdolls/kr_test/b.png"};
        r.material = materials.find("meat");
        return r;
    }
};

TEST(Corpses, DeathWordsChooseTheDeathSound) {
    // The bits work against each other: 4 alone gives the alternative sound, but 5, with bit 0
    // added, gives the plain one. In the same way 0x20 is turned back by bit 3 (0x28) but not by
    // bit 4 (0x30).
    for (const auto& [word, event] : std::vector<std::pair<int, std::string>>{
             {4, "death_alt"}, {5, "death"}, {0x20, "death_alt"}, {0, "death"}, {0x30, "death_alt"}, {0x28, "death"}})
        EXPECT_EQ(death_sound_event(word), event) << word;
}

TEST(Corpses, ConversionCirclesNeedTheMaterialAndRoom) {
    struct Case {
        const char* material;
        size_t pending;
        size_t after;
    };
    // A known material with an empty list adds a circle, an unknown material adds none, and a list
    // that already holds 64 stays at 64. The entity dies with the same sound in all three.
    for (const Case c : {Case{"blood", 0, 1}, Case{"lava", 0, 0}, Case{"blood", 64, 64}}) {
        Deaths d;
        d.define({{"ragdoll_fx_forced", "CONVERT_TO_MATERIAL"}, {"ragdoll_material", c.material}});
        d.physics.corpses.material_conversion_circles.resize(c.pending);
        // The order is min x, max x, min y, max y. The height is 2 - (-8) = 10, which gives the
        // radius below, and the middle in y is (-8 + 2) / 2 = -3, which moves the circle from 200
        // to 197.
        d.f.host[size_t(d.slot)].box = {-3, 3, -8, 2};
        handle_entity_death(*d.death, d.slot);
        EXPECT_FALSE(d.f.world.is_alive(d.creature)) << c.material;
        EXPECT_EQ(d.sounds, std::vector<std::string>{"death"});
        ASSERT_EQ(d.physics.corpses.material_conversion_circles.size(), c.after);
        // In the other two cases the list is empty or holds just the blank entries put in above.
        if (c.after != 1) continue;
        const EditRecord& e = d.physics.corpses.material_conversion_circles[0];
        EXPECT_EQ(e.x, 100.0f);
        EXPECT_EQ(e.y, 197.0f);                // y + (min + max) / 2
        EXPECT_FLOAT_EQ(e.radius, 3.5f);       // 10 x 0.5 x 0.6 + 0.5
        EXPECT_EQ(e.mode, 1.0f);
        EXPECT_EQ(e.material, 2.0f);
        EXPECT_EQ(e.rate, 1.0f);
    }
}

TEST(Corpses, ARagdollBecomesJointedPartsAndTheEntityDies) {
    Deaths d;
    // Turns on the printed line that is captured below.
    d.death->blood_log = true;
    d.define({{"ragdoll_filenames_file", kRagdoll}});
    // Columns 0-4 and 2-7: three shared columns of 8 rows.
    d.images(picture(8, 8, 0, 4), picture(8, 8, 2, 7));
    testing::internal::CaptureStdout();
    handle_entity_death(*d.death, d.slot);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "corpse of slot 0: 2 parts\n");
    EXPECT_FALSE(d.f.world.is_alive(d.creature));
    ASSERT_EQ(d.physics.corpses.corpse_groups.size(), 1u);
    const std::vector<int>& parts = d.physics.corpses.corpse_groups[0];
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(d.physics.corpses.corpse_part_count, 2);
    const int a = d.body_of(parts[0]), b = d.body_of(parts[1]);
    // These checks must stop the test, since a -1 cast to size_t would index far outside the
    // system's slots.
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Joined at each of the 24 pixels both hold, in the same collision group.
    EXPECT_EQ(d.physics.system->slots[size_t(a)].joints.size(), 24u);
    EXPECT_EQ(d.physics.table->record(a).group, d.physics.table->record(b).group);
    EXPECT_EQ(d.physics.table->record(a).group_on, 1.0f);
    EXPECT_EQ(d.physics.body_tables.material_of(a), 1);
    // Zero means that no entity stands behind the slot: parts live on without one.
    EXPECT_EQ(d.f.slot_entities[size_t(parts[0])], 0);
    // One more than the fire_hp of 30 that the fixture gives to meat.
    EXPECT_EQ(d.f.host[size_t(parts[0])].ex5.x, 31.0f);  // burnable meat
}

TEST(Corpses, PartsOfDisjointPicturesAreNotJoinedAndOnePixelIsNoPart) {
    Deaths d;
    // Columns 0-1 and 5-7 have no pixel in common, so there is nowhere to place a joint. Both
    // parts are still made.
    d.images(picture(8, 8, 0, 1), picture(8, 8, 5, 7));
    CorpseMaker& m = d.death->corpses;
    std::vector<int> parts = make_corpse(m, d.request());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(d.physics.system->slots[size_t(d.body_of(parts[0]))].joints.empty());

    // The empty column range gives a blank picture, and index 5 then sets the single pixel (1, 1).
    Image dot = picture(4, 4, 0, -1);
    dot.pixels[5] = kSolid;
    d.images(dot, picture(4, 4, 0, 3));
    d.physics.corpses.ragdoll_images["data/ragdolls/kr_test/a.png"] = dot;
    CorpseRequest r = d.request();
    r.images = {"data/ragdolls/kr_test/a.png"};
    EXPECT_TRUE(make_corpse(m, r).empty());
}

// The joints of a corpse are welds when the corpse's last draw is below 0.75, else hinges: the draw is read
// back from the two engine outputs make_corpse took last.
TEST(Corpses, JointKindFollowsTheLastDraw) {
    bool weld = false, hinge = false;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        Deaths d;
        d.images(picture(8, 8, 0, 4), picture(8, 8, 2, 7));
        d.rng.seed(seed);
        // The copy must be taken after seeding and before make_corpse, so that it starts from the
        // same state as the generator the corpse uses.
        std::mt19937 replay = d.rng;
        const std::vector<int> parts = make_corpse(d.death->corpses, d.request());
        ASSERT_EQ(parts.size(), 2u);
        uint32_t a = 0, b = 0;
        // Steps the copy until its state equals the used generator's, keeping the last two outputs
        // in a and b. The bound ends the loop if the states never meet, and the assertion after it
        // then fails.
        for (int n = 0; replay != d.rng && n < 100000; ++n) {
            a = b;
            b = uint32_t(replay());
        }
        ASSERT_EQ(replay, d.rng);
        const bool below = random_unit_from_draws(a, b) < 0.75;
        (below ? weld : hinge) = true;
        for (const phys::BodyJoint& j : d.physics.system->slots[size_t(d.body_of(parts[0]))].joints)
            EXPECT_EQ(j.kind, below ? phys::kJointCorpseWeld : phys::kJointCorpseHinge) << seed;
    }
    // Both kinds must turn up among the twelve seeds, otherwise one side of the 0.75 limit would
    // go unchecked.
    EXPECT_TRUE(weld && hinge);
}

TEST(Corpses, FlippedCreaturesGetMirroredPictures) {
    Deaths d;
    Image a = picture(4, 2, 0, 0);  // the left column
    d.images(a, a);
    // A negative st.y marks the creature as flipped. The mirrored picture is stored under its own
    // name, ending in "|f", so it does not clash with the unflipped one.
    d.f.host[size_t(d.slot)].st.y = -1;
    CorpseRequest r = d.request();
    r.images = {"data/ragdolls/kr_test/a.png"};
    const std::vector<int> parts = make_corpse(d.death->corpses, r);
    ASSERT_EQ(parts.size(), 1u);
    const GpuEntityTable& t = d.f.table;
    ASSERT_EQ(t.named_pixels.count("data/ragdolls/kr_test/a.png|f"), 1u);
    const int at = t.named_pixels.at("data/ragdolls/kr_test/a.png|f");
    EXPECT_EQ(t.atlas[size_t(at) + 3], kSolid);  // the right column now
    EXPECT_EQ(t.atlas[size_t(at)], 0u);
    const SpriteInstance& sp = t.sprites[size_t(t.sprite_index_of(parts[0]))];
    // Mirroring a width of 4 moves column 2 to column 1. Rows are not mirrored, so the y offset
    // stays 3.
    EXPECT_EQ(sp.offset_x, 4 - 2 - 1);
    EXPECT_EQ(sp.offset_y, 3);
}

TEST(Corpses, BloodSprayOfAHundredPixelPart) {
    Deaths d;
    d.images(picture(10, 10, 0, 9), picture(10, 10, 0, 9));
    CorpseRequest r = d.request();
    r.images = {"data/ragdolls/kr_test/a.png"};
    r.blood = true;
    r.blood_material = 2;
    r.blood_colour = 0x445566;
    const std::vector<int> parts = make_corpse(d.death->corpses, r);
    ASSERT_EQ(parts.size(), 1u);
    const EntityState& e = d.f.host[size_t(parts[0])];
    EXPECT_EQ(e.ex2.w, 1.0f);  // mass: 100 pixels / 100 x density 1
    EXPECT_GT(e.ex7.y, 0.0f);
    EXPECT_EQ(e.ex7.z, 3.0f);
    EXPECT_EQ(e.ex3.y, 0x445566);
    EXPECT_EQ(e.ex2.y, 1.0f);
    // Without blood, or without a blood material, no spray.
    r.blood = false;
    const std::vector<int> dry = make_corpse(d.death->corpses, r);
    EXPECT_EQ(d.f.host[size_t(dry[0])].ex2.w, 0.0f);
}

TEST(Corpses, LiquidReserveOfAPart) {
    struct Case {
        float r, multiplier;
        double amount, total;
        int absolute, expected;
    };
    // With absolute at -1 the base is 1000 x amount. With absolute 100 and total 4 it is 100 x 1 /
    // 4 = 25. The fixed 2 in the call is scaled by multiplier, so 1.5 makes it 3, and r moves the
    // last factor from 0.8 at 0 to 1.0 at 0.5.
    for (const Case c : {Case{0.0f, 1, 1.0, 0, -1, 1600},      // 1000 x 2 x 0.8
                         Case{0.5f, 1, 1.0, 0, -1, 2000},      // x 1.0
                         Case{0.0f, 1, 1.0, 4.0, 100, 40},     // 25 x 2 x 0.8
                         Case{0.0f, 1.5f, 0.25, 0, -1, 600}})  // 250 x 3 x 0.8
        EXPECT_EQ(corpse_liquid_reserve(c.r, c.multiplier, 2, c.amount, c.total, c.absolute), c.expected)
            << c.amount << " " << c.absolute;
}

TEST(Corpses, OldCorpsesGoFromSixHundredFortyPartsAndTheirSlotsAreTakenAgain) {
    Deaths d;
    d.images(picture(4, 4, 0, 3), picture(4, 4, 0, 3));
    CorpseMaker& m = d.death->corpses;
    CorpseRequest one = d.request();
    one.images.resize(1);
    // The three corpses have 2, 1 and 1 parts and take the four slots after the creature's, which
    // is why the table must still end at slot + 5 below.
    const std::vector<int> first = make_corpse(m, d.request());
    const std::vector<int> second = make_corpse(m, one);
    const std::vector<int> third = make_corpse(m, one);
    CorpseState& c = d.physics.corpses;
    c.corpse_part_count = 642;  // as if many more were stored
    // Corpses go oldest first while the count is 640 or more: 642 - 2 = 640 is still too many, 640
    // - 1 = 639 is not. The two new parts then bring the count to 641.
    const std::vector<int> parts = make_corpse(m, d.request());
    // The first two corpses went (642 -> 639); the slot freed last is taken first.
    EXPECT_EQ(parts, (std::vector<int>{second[0], first[1]}));
    // The slots were freed in the order first[0], first[1], second[0]. Two were taken from the
    // back, so first[0] is left.
    EXPECT_EQ(c.free_part_slots, std::vector<int>{first[0]});
    EXPECT_EQ(c.corpse_groups.size(), 2u);
    EXPECT_EQ(c.corpse_groups.front(), third);
    EXPECT_EQ(c.corpse_part_count, 641);
    EXPECT_NE(d.f.host[size_t(first[0])].st.w & ent_flag::freed, 0);
    EXPECT_EQ(d.body_of(first[0]), -1);
    EXPECT_GE(d.body_of(parts[0]), 0);
    EXPECT_EQ(d.f.table.ents.size(), size_t(d.slot) + 5);  // no new slot for the new parts
}

TEST(Corpses, APartRefusedForAtlasRoomLeavesTheAtlasAsItWas) {
    Deaths d;
    d.images(picture(8, 8, 0, 7), picture(8, 8, 0, 7));
    // An 8 x 8 picture needs 64 words and just 10 are left, so neither part fits.
    d.uploads.atlas_capacity_words = d.f.table.atlas.size() + 10;
    // A planted free slot: a refused part must not use it up.
    d.physics.corpses.free_part_slots = {7};
    const size_t atlas = d.f.table.atlas.size();
    EXPECT_TRUE(make_corpse(d.death->corpses, d.request()).empty());
    EXPECT_EQ(d.f.table.atlas.size(), atlas);
    // A name left behind would point at words the atlas no longer holds.
    EXPECT_TRUE(d.f.table.named_pixels.empty());
    EXPECT_EQ(d.physics.corpses.free_part_slots, std::vector<int>{7});
}

}  // namespace
}  // namespace kr
