// The bodies of entities as a spawn and a death make them: makeRigid of an
// image whose shape is cached (16 x 16) and of a new 128 x 128 image, and the
// death of a creature that leaves a corpse of three jointed parts.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "behaviours/bleeding.h"
#include "behaviours/entity_slot_uploads.h"
#include "bodies/entity_death.h"
#include "bodies/make_rigid.h"
#include "bodies/physics_state.h"
#include "data/material_table.h"
#include "gpu_slots_fixture.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace {

using namespace kr;

struct Bodies {
    test::SlotsFixture f;
    // Sizes are given in bytes and stored as 32-bit words, hence the division by 4.
    std::vector<uint32_t> host = std::vector<uint32_t>(kRigidHostBytes / 4);
    std::vector<uint32_t> shape_words = std::vector<uint32_t>(kRigidShapeWords);
    PhysicsState physics;
    MaterialTable materials;
    EntityUploads uploads;
    std::unique_ptr<MakeRigidContext> rigid;

    Bodies() {
        physics.table = std::make_unique<RigidBodyTable>();
        physics.table->bind(host.data(), shape_words.data());
        physics.system = std::make_unique<phys::PhysSystem>();
        // The table keeps a plain pointer to the system that physics owns, so the system has to
        // exist before this line and stay alive while the table uses it.
        physics.table->phys = physics.system.get();
        // The context is built from the dereferenced table, so this must come after the table is
        // created.
        rigid = std::unique_ptr<MakeRigidContext>(new MakeRigidContext{
            f.slots, *physics.table, materials, physics.slot_origin, physics.body_solid_pixels, physics.body_tables,
            physics.make_rigid_state, {}, {}});
        // Storing the function in physics lets code that is handed only the physics state, such as
        // the corpse context below, make bodies too.
        physics.make_rigid = make_rigid_function(*rigid);
        f.g.entInst.size = uint64_t(8192) * 64;
        // Both entity buffers borrow the handle of the fixture's own entity buffer, while their
        // sizes are set by hand.
        f.g.entInst.buf = f.g.ents.buf;
        f.g.entTex.size = uint64_t(16) << 20;
        f.g.entTex.buf = f.g.ents.buf;
        // 4 << 20 words of 4 bytes are 16 MiB, the same as the entTex size above.
        uploads.atlas_capacity_words = 4 << 20;
    }
    // An image slot of w x h solid pixels; each call makes a new picture unless `offset` names one.
    int image_slot(int w, int h, int offset = -1) {
        if (offset < 0) {
            // The old end of the atlas becomes the offset, so it must be read before the resize.
            // With 256 words present, a 128 x 128 picture starts at 256 and the atlas grows to
            // 16,640.
            offset = int(f.table.atlas.size());
            f.table.atlas.resize(f.table.atlas.size() + size_t(w) * h, 0xFF805030u);
        }
        const int slot = f.add(test::record_of_kind(EntityKind::body, 100, 100));
        SpriteInstance sp;
        sp.slot = slot;
        sp.stand = {offset, w, h};
        f.table.sprites.push_back(sp);
        return slot;
    }
    // Frees the records and slots of the run so far, keeping the cached shapes.
    void clear() {
        // Removal goes by owner and can free several records at once, so records already freed are
        // skipped.
        for (int i = 0; i < *physics.table->count; ++i)
            if (!physics.table->is_free(i)) physics.table->remove_owner(physics.table->record(i).owner);
    }
};

void BM_MakeRigidCached16(benchmark::State& state) {
    Bodies b;
    const int first = b.image_slot(16, 16);
    // This untimed call puts the shape into the cache.
    make_rigid(*b.rigid, first);
    const int offset = b.f.table.sprites.back().stand.offset;
    // A second slot with the same atlas offset and size shows the same picture, so the timed calls
    // find the cached shape.
    const int slot = b.image_slot(16, 16, offset);
    for (auto _ : state) {
        make_rigid(*b.rigid, slot);
        state.PauseTiming();
        // The body is taken away off the clock, so each timed call starts with a slot that has
        // none.
        b.physics.table->remove_owner(slot);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MakeRigidCached16)->Unit(benchmark::kMicrosecond);

void BM_MakeRigidNew128(benchmark::State& state) {
    Bodies b;
    for (auto _ : state) {
        state.PauseTiming();
        // The cache is emptied as well as the bodies, so no shape from an earlier pass can be
        // reused or pile up.
        b.rigid->state.shape_cache.clear();
        b.clear();
        const int slot = b.image_slot(128, 128);
        state.ResumeTiming();
        make_rigid(*b.rigid, slot);
    }
}
// Each pass appends 16,384 words to the atlas, so 20 passes add 327,680.
BENCHMARK(BM_MakeRigidNew128)->Unit(benchmark::kMillisecond)->Iterations(20);

// A 12 x 8 picture with the columns first ... last solid.
Image part(int first, int last) {
    // 12 x 8 gives 96 pixels, all transparent until the chosen columns are filled.
    Image image{12, 8, std::vector<uint32_t>(96, 0)};
    for (int y = 0; y < 8; ++y)
        for (int x = first; x <= last; ++x) image.pixels[size_t(y) * 12 + x] = 0xFF30A020u;
    return image;
}

void BM_DeathThreePartCorpse(benchmark::State& state) {
    Bodies b;
    GoreState gore;
    std::mt19937 rng(7);
    EntityDeath death{{b.f.slots, b.uploads, b.physics, b.materials, nullptr, rng, false, {}}, gore, false, {}};
    const char* paths[] = {"data/ragdolls/kr_slime/left.png", "data/ragdolls/kr_slime/middle.png",
                           "data/ragdolls/kr_slime/right.png"};
    // The images are entered under the paths the request names. Neighbouring parts overlap by two
    // columns: left and middle share 4 and 5, middle and right share 7 and 8.
    b.physics.corpses.ragdoll_images[paths[0]] = part(0, 5);
    b.physics.corpses.ragdoll_images[paths[1]] = part(4, 8);
    b.physics.corpses.ragdoll_images[paths[2]] = part(7, 11);
    EntityState creature = test::record_of_kind(EntityKind::walker, 100, 100);
    creature.ex3.x = 1;  // it bleeds
    for (auto _ : state) {
        state.PauseTiming();
        // Every pass needs a fresh creature slot with its own sprite, because the previous pass
        // turned its creature into a corpse.
        const int slot = b.f.add(creature);
        SpriteInstance sp;
        sp.slot = slot;
        sp.stand = {0, 12, 8};
        sp.offset_x = 6;
        sp.offset_y = 5;
        b.f.table.sprites.push_back(sp);
        CorpseRequest r;
        // The pointer is taken after the creature has been added, so it refers to the filled slot.
        r.dead = &b.f.host[size_t(slot)];
        r.slot = slot;
        r.origin_x = 6;
        r.origin_y = 5;
        r.images = {paths[0], paths[1], paths[2]};
        r.blood = true;
        r.blood_material = 0;
        state.ResumeTiming();
        benchmark::DoNotOptimize(make_corpse(death.corpses, r));
        state.PauseTiming();
        // The corpse's bodies and the fixture's pending list are cleared off the clock, so one
        // death does not add to the cost of the next.
        b.clear();
        b.f.pending.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeathThreePartCorpse)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
