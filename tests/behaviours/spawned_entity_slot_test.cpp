// The set-up of an entity that spawned in the entity world: its GPU slot, the
// uploads of what its spawn appended, the deferral of projectiles; and
// freeing a slot.
#include <gtest/gtest.h>

#include <cstring>

#include "behaviours/killed_entity_slot.h"
#include "behaviours/spawned_entity_slot.h"
#include "entities/entity_switches.h"
#include "entities/entity_test_support.h"
#include "gpu_slots_fixture.h"
#include "switch_guard.h"

namespace kr {
namespace {

struct SpawnFixture : test::SlotsFixture {
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/ents/plank.png", test::png_file(4, 2, std::vector<uint32_t>(8, 0xFF806040u))},
        {"data/ents/found.png", test::png_file(3, 3, std::vector<uint32_t>(9, 0xFF30A0E0u))},
        {"data/entities/props/box.xml",
         R"(<Entity><ItemComponent/><SpriteComponent image_file="data/ents/plank.png"/></Entity>)"},
        {"data/entities/items/wand.xml",
         R"(<Entity><AbilityComponent/><SpriteComponent image_file="data/ents/plank.png"/></Entity>)"},
    });
    EntityUploads uploads;

    SpawnFixture() {
        table.wak = wak.get();
        table.defs.wak = wak.get();
        for (GpuBuffer* b : {&g.entInst, &g.entTex}) {
            b->buf = reinterpret_cast<VkBuffer>(uintptr_t{1});
            b->size = 1 << 20;
        }
        uploads.copied_atlas_words = table.atlas.size();
    }

    int spawned(const std::string& file, double x, double y) {
        const int id = world.create_entity("");
        EntityRecord* rec = world.find_entity(id);
        rec->filename = file;
        rec->x = x;
        rec->y = y;
        return id;
    }

    const PendingUpload* write_to(const GpuBuffer& b) const {
        for (const PendingUpload& p : pending)
            if (p.dst == &b) return &p;
        return nullptr;
    }
};

TEST(SpawnedEntitySlot, TheNewSlotAndWhatItAppendedAreUploaded) {
    SpawnFixture f;
    f.add_entity(test::record_of_kind(EntityKind::walker));  // slot 0 is taken
    f.pending.clear();
    const int id = f.spawned("data/entities/props/box.xml", 20.5, 30.0);
    give_spawned_entity_gpu_slot(f.slots, f.uploads, {}, id);

    EXPECT_EQ(f.world.find_entity(id)->gpu_slot, 1);
    EXPECT_EQ(f.slot_entities[1], id);
    EXPECT_EQ(f.live, 2u);
    EXPECT_EQ(f.host[1].st.x, int32_t(EntityKind::body));
    EXPECT_FLOAT_EQ(f.host[1].a.x, 20.5f);
    // The whole record, the one packed instance and the plank's 8 pixels.
    const PendingUpload* ents = f.write_to(f.g.ents);
    ASSERT_NE(ents, nullptr);
    EXPECT_EQ(ents->offset, kEntRecordBytes);
    EXPECT_EQ(ents->bytes.size(), kEntRecordBytes);
    const PendingUpload* inst = f.write_to(f.g.entInst);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->offset, 0u);
    EXPECT_EQ(inst->bytes.size(), kBodyImageWords * 4);
    const PendingUpload* tex = f.write_to(f.g.entTex);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->offset, 4u);  // after the blank word 0
    EXPECT_EQ(tex->bytes.size(), 8u * 4);
    EXPECT_EQ(f.uploads.packed_instances, 1u);
    EXPECT_EQ(f.uploads.copied_atlas_words, 9u);

    // A second box shares the picture: only its record and instance go up.
    f.pending.clear();
    give_spawned_entity_gpu_slot(f.slots, f.uploads, {}, f.spawned("data/entities/props/box.xml", 40, 30));
    EXPECT_NE(f.write_to(f.g.entInst), nullptr);
    EXPECT_EQ(f.write_to(f.g.entTex), nullptr);
}

TEST(SpawnedEntitySlot, ChildrenNothingAndRefusedSpawnsGetNoSlot) {
    SpawnFixture f;
    const int child = f.spawned("data/entities/props/box.xml", 0, 0);
    f.world.find_entity(child)->spawned_as_child = true;
    const int nothing = f.spawned("data/entities/none.xml", 0, 0);
    f.table.capacity.slots = 0;
    const int refused = f.spawned("data/entities/props/box.xml", 0, 0);

    testing::internal::CaptureStderr();
    for (int id : {child, nothing, refused}) give_spawned_entity_gpu_slot(f.slots, f.uploads, {}, id);
    const std::string err = testing::internal::GetCapturedStderr();

    for (int id : {child, nothing, refused}) EXPECT_EQ(f.world.find_entity(id)->gpu_slot, -1);
    EXPECT_TRUE(f.pending.empty());
    EXPECT_EQ(err, "entity capacity exceeded, data/entities/props/box.xml not shown\n");
}

// The preceding hook and the trace line come first for every entity; a
// slotless projectile waits for the rerun, which sets up only those still
// alive and slotless, without the preceding hook.
TEST(SpawnedEntitySlot, SetUpDefersProjectilesToTheRerun) {
    SpawnFixture f;
    SpawnSetUpState st;
    std::vector<int> hooked;
    st.preceding_hook = [&](int entity) { hooked.push_back(entity); };
    f.world.callbacks.on_entity_spawned = [&](int entity) {
        set_up_spawned_entity(st, f.slots, f.uploads, {}, entity);
    };
    const std::string file = "data/entities/props/box.xml";
    const int box = f.spawned(file, 0, 0);
    auto projectile = [&] {
        const int id = f.spawned(file, 0, 0);
        f.world.create_component(id, "ProjectileComponent", {{"_enabled", "0"}});
        return id;
    };
    const int shot = projectile();
    const int dead_shot = projectile();
    const int missing = 987654;

    test::SwitchGuard trace(entity_switches().kill_trace, true);
    testing::internal::CaptureStderr();
    for (int id : {box, shot, dead_shot, missing}) f.world.callbacks.on_entity_spawned(id);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "on_spawned " + std::to_string(box) + " " + file + "\non_spawned " + std::to_string(shot) + " " + file +
                  "\non_spawned " + std::to_string(dead_shot) + " " + file + "\non_spawned 987654 ?\n");
    EXPECT_EQ(hooked, (std::vector<int>{box, shot, dead_shot, missing}));
    EXPECT_EQ(f.world.find_entity(box)->gpu_slot, 0);
    EXPECT_EQ(f.world.find_entity(shot)->gpu_slot, -1);
    EXPECT_EQ(st.deferred_projectiles, (std::set<int>{shot, dead_shot}));

    f.world.find_entity(dead_shot)->alive = false;
    st.deferred_projectiles.insert(box);  // has its slot already
    testing::internal::CaptureStderr();
    rerun_deferred_set_ups(st, f.world);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.world.find_entity(shot)->gpu_slot, 1);
    EXPECT_EQ(f.world.find_entity(dead_shot)->gpu_slot, -1);
    EXPECT_EQ(f.world.find_entity(box)->gpu_slot, 0);
    EXPECT_EQ(f.live, 2u);
    EXPECT_EQ(hooked.size(), 4u);
    EXPECT_TRUE(st.deferred_projectiles.empty());
    EXPECT_FALSE(st.rerun);
    EXPECT_FALSE(st.suppress_preceding);
}

// The first sprite that is both additive and killed after it finished queues its entity for a flare, once, also
// when it is disabled; a deferred projectile joins only when its set-up runs again.
TEST(SpawnedEntitySlot, AdditiveOneShotSpritesJoinTheFlareQueueOnce) {
    SpawnFixture f;
    SpawnSetUpState st;
    const std::string file = "data/entities/props/box.xml";
    auto with_sprites = [&](std::vector<std::map<std::string, std::string>> sprites) {
        const int id = f.spawned(file, 0, 0);
        for (const auto& fields : sprites) f.world.create_component(id, "SpriteComponent", fields);
        return id;
    };
    const int flash = with_sprites({{{"additive", "1"}},
                                    {{"additive", "1"}, {"kill_entity_after_finished", "1"}, {"_enabled", "0"}}});
    const int steady = with_sprites({{{"additive", "1"}, {"kill_entity_after_finished", "0"}}});
    const int shot = with_sprites({{{"additive", "1"}, {"kill_entity_after_finished", "1"}}});
    f.world.create_component(shot, "ProjectileComponent", {});
    for (int id : {flash, steady, shot, flash}) set_up_spawned_entity(st, f.slots, f.uploads, {}, id);
    EXPECT_EQ(st.flare_queue, (std::vector<int>{flash}));
    st.rerun = true;
    set_up_spawned_entity(st, f.slots, f.uploads, {}, shot);
    EXPECT_EQ(st.flare_queue, (std::vector<int>{flash, shot}));
}

// A start entity holds the record the table made from its file before its scripts ran. Its set-up keeps that
// record when its sprites are as the file has them, and trades it for one that draws them when its script
// changed them.
TEST(SpawnedEntitySlot, AStartEntityKeepsItsSlotUnlessItsScriptChangedItsSprites) {
    SpawnFixture f;
    SpawnSetUpState st;
    int made = 0;
    const SpawnedSlotHooks hooks{.creature_record = {}, .make_rigid = [&made](int) { ++made; }};
    auto start_wand = [&](const std::string& picture) {
        const int id = f.spawned("data/entities/items/wand.xml", 10, 20);
        f.world.create_component(id, "AbilityComponent", {});
        f.world.create_component(id, "SpriteComponent", {{"image_file", picture}});
        give_spawned_entity_gpu_slot(f.slots, f.uploads, {}, id);
        return id;
    };
    const int plain = start_wand("data/ents/plank.png");
    const int found = start_wand("data/ents/found.png");
    ASSERT_EQ(f.world.find_entity(found)->gpu_slot, 1);
    const size_t sprites = f.table.sprites.size();
    f.pending.clear();

    for (int id : {plain, found}) set_up_spawned_entity(st, f.slots, f.uploads, hooks, id);
    EXPECT_EQ(f.world.find_entity(plain)->gpu_slot, 0);
    EXPECT_TRUE(f.world.find_entity(plain)->extra_components.empty());
    const EntityRecord& wand = *f.world.find_entity(found);
    ASSERT_EQ(wand.gpu_slot, 2);
    EXPECT_EQ(f.slot_entities[1], 0);
    EXPECT_EQ(f.slot_entities[2], found);
    EXPECT_NE(f.host[1].st.w & ent_flag::freed, 0);
    EXPECT_EQ(made, 1);
    // The new record draws the script's picture: 9 new atlas words after the plank's 8.
    ASSERT_EQ(f.table.sprites.size(), sprites + 1);
    EXPECT_EQ(f.table.sprites.back().slot, 2);
    EXPECT_EQ(f.table.sprites.back().path, "data/ents/found.png");
    EXPECT_EQ(f.uploads.copied_atlas_words, 1u + 8u + 9u);

    // A second set-up finds the copies it made and changes nothing.
    set_up_spawned_entity(st, f.slots, f.uploads, hooks, found);
    EXPECT_EQ(f.world.find_entity(found)->gpu_slot, 2);
    EXPECT_EQ(made, 1);
}

TEST(SpawnedEntitySlot, FreeingSetsTheFlagClearsTheMarksAndUploadsFourBytes) {
    test::SlotsFixture f;
    const int slot = f.add(test::record_of_kind(EntityKind::walker));
    free_entity_gpu_slot(f.slots, slot);
    free_entity_gpu_slot(f.slots, 5000);
    EXPECT_NE(f.host[size_t(slot)].st.w & ent_flag::freed, 0);
    EXPECT_EQ(f.kill_marks[0][size_t(slot)], 0);
    EXPECT_EQ(f.kill_marks[1][size_t(slot)], 0);
    EXPECT_EQ(f.ent_writes(), (std::vector<std::pair<uint64_t, size_t>>{{test::ent_byte(slot, 76), 4}}));
}

// The marks a kill sets outlive the freeing of its slot, which clears them.
TEST(SpawnedEntitySlot, AKilledEntityFreesItsSlotAndLeavesBothKillMarks) {
    test::SlotsFixture f;
    for (std::vector<uint8_t>& marks : f.kill_marks) marks.assign(kEntitySlots, 0);
    const int id = f.add_entity(test::record_of_kind(EntityKind::walker));
    const int slotless = f.world.create_entity("");
    testing::internal::CaptureStdout();
    release_killed_entity_slot(f.slots, id, true);
    release_killed_entity_slot(f.slots, slotless, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "frame 0: entity " + std::to_string(id) + "  killed (slot 0)\n");
    EXPECT_NE(f.host[0].st.w & ent_flag::freed, 0);
    EXPECT_EQ(f.kill_marks[0][0], 1);
    EXPECT_EQ(f.kill_marks[1][0], 1);
    EXPECT_EQ(f.ent_writes(), (std::vector<std::pair<uint64_t, size_t>>{{test::ent_byte(0, 76), 4}}));
}

}  // namespace
}  // namespace kr
