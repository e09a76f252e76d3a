// A sleeping body far from the view turns back into the cells under it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "behaviours/gpu_slots_fixture.h"
#include "bodies/host_physics.h"
#include "bodies/host_physics_switches.h"
#include "bodies/physics_state.h"
#include "data/fixtures/added_material.h"
#include "data/material_gpu.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace kr {
namespace {

constexpr int kW = 4, kH = 3;
constexpr uint32_t kWood = 0xff806040u;

// One 4 x 3 wood body of slot 1 at (100, 100), far left of a window at x 3000; the cells beyond the window come
// from a store that the cases fill (unloaded, or air with some cells taken).
struct Sleeper {
    test::SlotsFixture f;
    // Sizes are given in bytes and the storage is in 32-bit words, hence the division by 4. The
    // table works directly on this memory.
    std::vector<uint32_t> host = std::vector<uint32_t>(kRigidHostBytes / 4);
    std::vector<uint32_t> shape_words = std::vector<uint32_t>(kRigidShapeWords);
    std::vector<uint32_t> planes = std::vector<uint32_t>(size_t(1024) * 576 * 2, 0);
    PhysicsState p;
    MaterialTable materials;
    std::vector<uint32_t> records;
    // When false, the store answers kAbsentCell for any position, as if the ground there had not
    // been loaded.
    bool loaded = true;
    // Keyed by world position; a position without an entry reads as 0, which is air.
    std::map<std::pair<int, int>, int32_t> store;
    HostPhysicsSwitches sw;
    int entity = 0, slot = 0, body = -1, wood = 0;

    Sleeper() {
        // The order fixes the indexes: air 0, stone 1, wood 2. The store relies on it, since it
        // uses 0 for air and 1 for stone.
        for (const char* name : {"air", "stone", "wood"}) test::add_test_material(materials, name);
        wood = 2;
        records.assign(materials.size() * kMaterialRecordWords, 0);
        records[size_t(wood) * kMaterialRecordWords] = kWood;
        p.table = std::make_unique<RigidBodyTable>();
        p.table->bind(host.data(), shape_words.data());
        p.system = std::make_unique<phys::PhysSystem>();
        p.table->phys = p.system.get();
        // This has to be added first, or the body would end up in slot 0 itself.
        f.add(test::record_of_kind(EntityKind::player));  // slot 0 is the player's
        EntityState e = test::record_of_kind(EntityKind::body, 100, 100);
        entity = f.add_entity(e);
        slot = f.world.find_entity(entity)->gpu_slot;
        const std::vector<uint32_t> pixels(size_t(kW) * kH, kWood);
        SpriteInstance s;
        s.slot = slot;
        s.stand = {f.table.add_pixels("wood", pixels), kW, kH};
        f.table.sprites.push_back(s);
        // The shape goes in first because the body record refers to it by the index that add_shape
        // returns.
        body = p.table->add_body(p.table->add_shape(*make_rigid_shape(pixels.data(), kW, kH)), slot, 0, 0, 100, 100);
        p.system->set_sleep_conversion(body, wood, true, wood);
        p.body_tables.materials[body] = wood;
    }

    BodyCellProbe probe() {
        // The window starts at x 3000, so the cells under a body near x 100 lie outside the planes
        // and are looked up through stored_cell.
        BodyCellProbe pr{planes.data(), 3000, 0};
        pr.stored_cell = [this](int x, int y) -> int32_t {
            if (!loaded) return kAbsentCell;
            const auto it = store.find({x, y});
            return it == store.end() ? 0 : it->second;
        };
        return pr;
    }

    void run() {
        HostPhysicsServices s;
        // The body may turn into cells when this returns true: one unloaded or occupied cell under
        // the image is enough to hold it back.
        s.probe_body_cells = [this](const BodyImageCells& image) {
            BodyCellProbeResult r;
            probe_body_cells(image, probe(), r);
            return !r.unloaded && !r.occupied;
        };
        s.write_body_cells = [this](const BodyImageCells& image) {
            BodyCellWriter w;
            w.material_records = records;
            // Writes go into the same map that the probe reads, so a test can inspect the result
            // there.
            w.store_cell = [this](int x, int y, int32_t word) { store[{x, y}] = word; };
            write_body_cells(image, probe(), w);
            return w.written;
        };
        s.free_owner_slot = [this](int owner) { free_owner_slot(f.slots, p.corpses.free_part_slots, owner); };
        HostPhysicsInputs in;
        in.planes = planes.data();
        // Has to match the origin used in probe(), so that both agree on where the window lies.
        in.planes_x = 3000;
        in.entity_table = &f.table;
        BodyOwners owners;
        owners.ents = f.host;
        owners.upload = [](int, size_t, const void*, size_t) {};
        run_host_physics(p, sw, in, owners, s);
    }
    int wood_cells() const {
        int n = 0;
        // The material is in the low 16 bits; the upper bits are masked off because written cells
        // carry more than the material.
        for (const auto& [at, word] : store) n += (word & 0xffff) == wood;
        return n;
    }
};

TEST(SleepingBodies, ABodyOverEmptyCellsBecomesCellsAndGivesUpItsSlot) {
    Sleeper s;
    s.p.pixel_removals.add_at_once(s.body, 5);  // a cracked pixel that fell off
    s.run();
    // 4 x 3 pixels less the one that fell off leaves 11 cells.
    EXPECT_EQ(s.wood_cells(), kW * kH - 1);
    // With wood = 2 the word is 0x00800002. Checking the whole store also shows that nothing was
    // written for the lost pixel.
    for (const auto& [at, word] : s.store) EXPECT_EQ(uint32_t(word), uint32_t(s.wood) | 128u << 16);
    EXPECT_TRUE(s.p.table->is_free(s.body));
    EXPECT_EQ(s.p.corpses.free_part_slots, std::vector<int>{s.slot});
    // The link is cut from both sides: the entity no longer names a slot, and the slot no longer
    // names an entity.
    EXPECT_EQ(s.f.world.find_entity(s.entity)->gpu_slot, -1);
    EXPECT_EQ(s.f.slot_entities[size_t(s.slot)], 0);
    EXPECT_NE(s.f.host[size_t(s.slot)].st.w & ent_flag::freed, 0);
    EXPECT_FALSE(s.p.body_tables.materials.count(s.body));
    // The removed pixels are keyed by body index, so they have to go along with the record.
    EXPECT_EQ(s.p.pixel_removals.of(s.body), nullptr);
}

TEST(SleepingBodies, ABodyOverATakenOrUnloadedCellWaits) {
    for (const bool taken : {true, false}) {
        Sleeper s;
        // The 20 x 20 block is much larger than the image, so it covers the body wherever its 4 x
        // 3 pixels fall around (100, 100).
        if (taken)
            for (int x = 90; x < 110; ++x)
                for (int y = 90; y < 110; ++y) s.store[{x, y}] = 1;  // stone all round
        s.loaded = taken;
        s.run();
        EXPECT_FALSE(s.p.table->is_free(s.body)) << taken;
        EXPECT_EQ(s.wood_cells(), 0) << taken;
        EXPECT_TRUE(s.p.corpses.free_part_slots.empty()) << taken;
        // A refused conversion leaves nothing half done: record, slot and entity link are all as
        // before.
        EXPECT_EQ(s.f.world.find_entity(s.entity)->gpu_slot, s.slot) << taken;
    }
}

}  // namespace
}  // namespace kr
