// Children following their parents on the GPU slots, and the sprite refresh
// queue: slots freed and entities set up again, a slot with a sprite kept.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "behaviours/entity_slot_sync.h"
#include "behaviours/gpu_slots_fixture.h"
#include "behaviours/spawned_entity_slot.h"

namespace kr {
namespace {

// A parent at (50, 60) and, on slot 1, a child of the given kind placed at (x, y) that follows it.
struct Family {
    test::SlotsFixture f;
    int child = 0;

    Family(EntityKind kind, float slot_x, float slot_y) {
        f.add(test::record_of_kind(EntityKind::player));
        child = f.add_entity(test::record_of_kind(kind, slot_x, slot_y));
        const int parent = f.world.create_entity("parent");
        f.world.set_transform(parent, 50, 60, 0, 1, 1);
        f.world.set_transform(child, 52, 61, 0, 1, 1);
        f.world.add_child(parent, child);
    }
};

TEST(TickEntityPasses, ChildrenFollowTheirParentsOnTheirSlots) {
    struct Case {
        EntityKind kind;
        float slot_x;
        bool written;
    };
    for (const Case& c : {Case{EntityKind::part, 40, true}, Case{EntityKind::part, 52.005f, false},
                          Case{EntityKind::walker, 40, false}, Case{EntityKind::body, 40, false}}) {
        Family fam(c.kind, c.slot_x, 61);
        follow_parents_on_gpu(fam.f.slots);
        if (c.written) {
            EXPECT_EQ(fam.f.host[1].a.x, 52.0f);
            EXPECT_EQ(fam.f.ent_writes(), (std::vector<std::pair<uint64_t, size_t>>{{test::ent_byte(1, 0), 8}}));
        } else {
            EXPECT_EQ(fam.f.host[1].a.x, c.slot_x) << int(c.kind);
            EXPECT_TRUE(fam.f.ent_writes().empty()) << int(c.kind);
        }
    }
    // A child taken from its parent no longer follows.
    Family fam(EntityKind::part, 40, 61);
    fam.f.world.remove_from_parent(fam.child);
    follow_parents_on_gpu(fam.f.slots);
    EXPECT_TRUE(fam.f.ent_writes().empty());
}

TEST(TickEntityPasses, QueuedSpritesSetUpAgainOnANewSlot) {
    test::SlotsFixture f;
    f.add(test::record_of_kind(EntityKind::player));
    const int plain = f.add_entity(test::record_of_kind(EntityKind::part));
    const int drawn = f.add_entity(test::record_of_kind(EntityKind::part));
    f.table.sprites.emplace_back().slot = 2;
    const int dead = f.add_entity(test::record_of_kind(EntityKind::part));
    f.world.kill_entity(dead);
    SpawnSetUpState set_up;
    std::vector<std::pair<int, bool>> set_ups;  // entity, re-setup flag while it was set up
    f.world.callbacks.on_entity_spawned = [&](int id) { set_ups.emplace_back(id, set_up.suppress_preceding); };
    std::set<int> queue{plain, drawn, dead, 999};

    refresh_queued_sprites(f.slots, set_up, queue);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(set_ups, (std::vector<std::pair<int, bool>>{{plain, true}}));
    EXPECT_FALSE(set_up.suppress_preceding);
    EXPECT_EQ(f.world.find_entity(plain)->gpu_slot, -1);
    EXPECT_EQ(f.slot_entities[1], 0);
    EXPECT_NE(f.host[1].st.w & ent_flag::freed, 0);
    // The slot with a sprite keeps its entity; the dead one is left alone.
    EXPECT_EQ(f.world.find_entity(drawn)->gpu_slot, 2);
    EXPECT_EQ(f.slot_entities[2], drawn);
    EXPECT_EQ(f.slot_entities[3], dead);
}

}  // namespace
}  // namespace kr
