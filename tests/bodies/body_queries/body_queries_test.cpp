/*
 * Checks how bodies are weighed, found in a rectangle and pushed, and which writes are queued when
 * a body's image changes or a body takes a slot. The first tests use Table, where arrays indexed
 * by slot link a record's owner to its entity and solid pixel count. The others use Uploads, which
 * reads the queued writes back as buffer, offset and size. Those uploads depend on two running
 * marks, the packed instances and the copied atlas words, so a test brings them level with the
 * table before it changes something.
 */
#include "bodies/body_queries.h"

#include <gtest/gtest.h>

#include <vector>

#include "behaviours/entity_slot_uploads.h"
#include "behaviours/gpu_slots_fixture.h"
#include "entities/gpu_entity_table.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace kr {
namespace {

// A body table over host memory; records owned by the given slots at the given positions.
struct Table {
    std::vector<uint32_t> host = std::vector<uint32_t>(kRigidHostBytes / 4);
    std::vector<uint32_t> shape_words = std::vector<uint32_t>(kRigidShapeWords);
    RigidBodyTable table;
    // Indexed by slot, with 0 for a slot that has no entity. The solid pixel counts below use the
    // same index and feed the mass.
    std::vector<int> slot_entities = std::vector<int>(kEntitySlots, 0);
    std::vector<int> solid = std::vector<int>(kEntitySlots, 0);
    int shape = -1;

    Table() {
        // Binding comes first, because adding a shape writes into the bound memory.
        table.bind(host.data(), shape_words.data());
        const std::vector<uint32_t> px(4, 0xFF000000u);
        shape = table.add_shape(*make_rigid_shape(px.data(), 2, 2));
    }
    int add(int owner, float x, float y) {
        // The body is added at the origin and its position then written straight into the record,
        // so the tests compare against exactly the numbers they gave.
        const int body = table.add_body(shape, owner, 0, 0, 0, 0);
        table.record(body).x = x;
        table.record(body).y = y;
        return body;
    }
};

// Mass is density times solid pixels over 100: 2 * 250 / 100 is 5. A negative density counts as 1,
// so 300 pixels weigh 3, and 0.01 is the floor that keeps a later division by mass finite.
TEST(BodyImagesAndQueries, MassOfABody) {
    RigidBodyRecord r;
    r.density = 0;
    EXPECT_DOUBLE_EQ(body_mass_of(r, 0), 0.01);
    r.density = 2;
    EXPECT_DOUBLE_EQ(body_mass_of(r, 250), 5.0);
    r.density = -1;
    EXPECT_DOUBLE_EQ(body_mass_of(r, 300), 3.0);
}

TEST(BodyImagesAndQueries, BodiesInARectangle) {
    Table t;
    t.slot_entities[1] = 11;
    t.slot_entities[3] = 33;
    t.solid[1] = 250;
    // The rectangle runs from (10, 20) to (30, 30) and its border belongs to it, so this body is
    // found.
    const int edge = t.add(1, 10, 20);  // on the corner
    t.add(2, 12, 22);                   // a slot without entity
    const int inside = t.add(3, 15, 25);
    t.add(3, 31, 25);                   // outside
    const int freed = t.add(3, 16, 26);
    t.table.record(freed).flags |= rigid_flag::free_record;
    // Eight slots means owners 0 to 7, so owner 8 is skipped although its position lies inside.
    t.add(8, 16, 26);  // past the slot count
    t.table.record(edge).density = 2;
    t.table.record(inside).vx = 0.5f;
    t.table.record(inside).vy = -1;
    t.table.record(inside).omega = 0.25f;
    const auto found = bodies_in_rect(t.table, t.slot_entities, t.solid, 8, 10, 20, 30, 30);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].entity, 11);
    EXPECT_DOUBLE_EQ(found[0].mass, 5.0);
    EXPECT_EQ(found[1].entity, 33);
    // Records hold speed per tick and the query reports it per second at 60 ticks: 0.5 becomes 30,
    // -1 becomes -60 and the spin of 0.25 becomes 15.
    EXPECT_DOUBLE_EQ(found[1].vx, 30.0);
    EXPECT_DOUBLE_EQ(found[1].vy, -60.0);
    EXPECT_DOUBLE_EQ(found[1].angular_velocity, 15.0);
}

TEST(BodyImagesAndQueries, PushesWakeEveryBodyOfTheSlot) {
    Table t;
    t.solid[4] = 100;
    const int a = t.add(4, 0, 0), b = t.add(4, 0, 0), other = t.add(5, 0, 0);
    // Both bodies start asleep with a running timer. The push has to clear the flag and the timer
    // together, as the checks below require.
    for (const int body : {a, b}) {
        t.table.record(body).flags |= rigid_flag::asleep;
        t.table.record(body).sleep_timer = 50;
    }
    push_entity_bodies(t.table, t.solid, 4, 36, -72);  // mass 1
    for (const int body : {a, b}) {
        // At mass 1 the push is divided by 360, so 36 gives 0.1 and -72 gives -0.2. Each body of
        // the slot receives the whole push; it is not shared between them.
        EXPECT_FLOAT_EQ(t.table.record(body).vx, 0.1f);
        EXPECT_FLOAT_EQ(t.table.record(body).vy, -0.2f);
        EXPECT_EQ(t.table.record(body).flags & rigid_flag::asleep, 0u);
        EXPECT_EQ(t.table.record(body).sleep_timer, 0u);
    }
    EXPECT_EQ(t.table.record(other).vx, 0.0f);
}

// The entity table of the slot fixture with sized device buffers for the image uploads.
struct Uploads {
    test::SlotsFixture f;
    EntityUploads u;
    Uploads() {
        f.g.entInst.size = uint64_t(8192) * 64;
        // The instance and atlas buffers borrow the entity buffer's handle, so the tests tell
        // writes apart by the address of the GpuBuffer, not by its handle.
        f.g.entInst.buf = f.g.ents.buf;
        f.g.entTex.size = uint64_t(1) << 20;
        f.g.entTex.buf = f.g.ents.buf;
        // Counted in words: 1 << 18 words of 4 bytes are the 1 << 20 bytes given to the atlas
        // buffer above.
        u.atlas_capacity_words = 1 << 18;
    }
    int image_slot(int w, int h) {
        const int slot = f.add(test::record_of_kind(EntityKind::body));
        SpriteInstance sp;
        sp.slot = slot;
        // The image's offset is the atlas size before it grows, so this line must come before the
        // resize.
        sp.stand = {int(f.table.atlas.size()), w, h};
        f.table.atlas.resize(f.table.atlas.size() + size_t(w) * h, 0xFF000000u);
        f.table.sprites.push_back(sp);
        return slot;
    }
    // Pretends that what the table holds has already been sent, so that later writes come from the
    // call under test alone.
    void mark_uploaded() {
        u.packed_instances = f.table.sprites.size();
        u.copied_atlas_words = f.table.atlas.size();
        f.pending.clear();
    }
    // (buffer, offset, bytes) of every queued write.
    std::vector<std::tuple<const GpuBuffer*, uint64_t, size_t>> writes() const {
        std::vector<std::tuple<const GpuBuffer*, uint64_t, size_t>> out;
        for (const PendingUpload& p : f.pending) out.emplace_back(p.dst, p.offset, p.bytes.size());
        return out;
    }
};

TEST(BodyImagesAndQueries, UploadBodyImageSendsTheRecordAndNewAtlasWords) {
    Uploads up;
    up.image_slot(2, 2);
    const int slot = up.image_slot(3, 3);
    up.mark_uploaded();
    upload_body_image(up.f.slots, up.u, 40);  // no sprite instance
    EXPECT_TRUE(up.writes().empty());
    upload_body_image(up.f.slots, up.u, slot);
    using W = std::tuple<const GpuBuffer*, uint64_t, size_t>;
    // The slot's sprite is the second instance, so its 64 bytes start at offset 64. No atlas words
    // are new, so no pixels are sent.
    EXPECT_EQ(up.writes(), (std::vector<W>{{&up.f.g.entInst, 64, 64}}));
    up.f.pending.clear();
    const size_t before = up.f.table.atlas.size();
    up.f.table.atlas.resize(before + 5, 1);
    upload_body_image(up.f.slots, up.u, slot);
    // Five new words are 20 bytes, starting where the copied part ended. The instance is sent
    // again as well.
    EXPECT_EQ(up.writes(), (std::vector<W>{{&up.f.g.entInst, 64, 64}, {&up.f.g.entTex, before * 4, 20}}));
    EXPECT_EQ(up.u.copied_atlas_words, before + 5);
    EXPECT_EQ(up.u.packed_instances, 2u);
    // Past the atlas capacity nothing goes.
    up.f.pending.clear();
    // The atlas is already larger than 4 words, so the call sends nothing at all, not even the
    // instance, and the image on the device stays as it was.
    up.u.atlas_capacity_words = 4;
    upload_body_image(up.f.slots, up.u, slot);
    EXPECT_TRUE(up.writes().empty());
}

TEST(BodyImagesAndQueries, NewBodySlotBelowThePackedCountPacksOnlyItsSprite) {
    using W = std::tuple<const GpuBuffer*, uint64_t, size_t>;
    Uploads up;
    up.image_slot(2, 2);
    const int taken_again = up.image_slot(2, 2);
    up.image_slot(2, 2);
    up.mark_uploaded();
    up.f.table.ents[size_t(taken_again)].hp.x = 3;
    // The last argument is the index of the slot's sprite, 1 here and 3 further down. As 1 is
    // below the three packed instances, one instance is rewritten in place and the packed count
    // need not grow.
    upload_new_body_slot(up.f.slots, up.u, taken_again, 1);
    EXPECT_EQ(up.writes(), (std::vector<W>{{&up.f.g.ents, uint64_t(taken_again) * kEntRecordBytes, kEntRecordBytes},
                                           {&up.f.g.entInst, 64, 64}}));
    // The upload also copies the record into the host's mirror, so code that reads the slot there
    // sees the new body at once.
    EXPECT_EQ(up.f.host[size_t(taken_again)].hp.x, 3.0f);

    // A new slot at the end: every instance from the packed count on, and the new pixels.
    up.f.pending.clear();
    const size_t atlas = up.f.table.atlas.size();
    const int fresh = up.image_slot(1, 2);
    upload_new_body_slot(up.f.slots, up.u, fresh, 3);
    // The new sprite has index 3, equal to the packed count, so packing continues from there at
    // offset 192. Its 1 x 2 image adds two words, or 8 bytes, and the count moves on to 4.
    EXPECT_EQ(up.writes(), (std::vector<W>{{&up.f.g.ents, uint64_t(fresh) * kEntRecordBytes, kEntRecordBytes},
                                           {&up.f.g.entInst, 3 * 64, 64},
                                           {&up.f.g.entTex, atlas * 4, 8}}));
    EXPECT_EQ(up.u.packed_instances, 4u);
}

}  // namespace
}  // namespace kr
