// An item back into the world: out of the inventory, free and pickable 30
// frames later, its GPU record moved and its flags cleared, spinning unless
// told not to or carried by a rigid body.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "behaviours/behaviour_switches.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "behaviours/released_item.h"
#include "behaviours/gpu_slots_fixture.h"
#include "switch_guard.h"

namespace kr {
namespace {

// Holds a player with an inventory over the slot fixture. The targets refer to the members above
// them, so they are declared last and see every later change a test makes.
struct ReleaseWorld {
    test::SlotsFixture f;
    PlayerState player;
    std::vector<int> logged;
    std::map<int, float> spinning;
    ReleaseTargets targets{f.world, &f.slots, player, logged, spinning};

    ReleaseWorld() {
        player.inventory = std::make_unique<PlayerInventory>(f.world, nullptr);
        const int id = f.world.create_entity("player");
        f.world.set_player(id);
    }
    // Creates an item in the state a release has to undo: its physics is off, it hangs under the
    // player and it fills the first item slot. That slot is the same on every call, so a second
    // item should be made only after the first was released.
    int item(std::map<std::string, std::string> fields = {}, int32_t flags = 0) {
        EntityState record = test::record_of_kind(EntityKind::body);
        record.st.w = flags;
        // A marker value that lets a test tell whether the host copy of this lane was written.
        record.ex7.x = 0.25f;
        const int id = f.add_entity(record);
        f.world.create_component(id, "ItemComponent", std::move(fields));
        const int physics = f.world.create_component(id, "SimplePhysicsComponent", {});
        f.world.set_component_enabled(physics, false);
        f.world.add_child(f.world.player, id);
        player.inventory->put_at(id, {2, 0, 0});
        return id;
    }
    // The bytes queued for the slot's record at the field offset, as a float.
    std::vector<float> written_floats(int slot, size_t offset) {
        std::vector<float> out;
        for (const PendingUpload& p : f.pending)
            if (p.dst == &f.g.ents && p.offset == uint64_t(slot) * sizeof(EntityState) + offset) {
                // A later write to the same offset replaces an earlier one, so the last queued
                // value is returned. Writes that begin at another offset are not matched, even if
                // they cover this one, and no match gives an empty result.
                out.resize(p.bytes.size() / 4);
                std::memcpy(out.data(), p.bytes.data(), p.bytes.size());
            }
        return out;
    }
};

// Follows one release through the inventory, the world, the host record and the queued GPU writes,
// then checks the frame from which the item can be picked up again.
TEST(ReleasedItem, TheItemIsFreeMovedAndPickableThirtyFramesLater) {
    ReleaseWorld w;
    const int item = w.item({}, ent_flag::grounded | ent_flag::freed | ent_flag::not_self_moving | ent_flag::hovering);
    const int slot = w.f.world.find_entity(item)->gpu_slot;
    w.f.world.set_frame(50);
    test::SwitchGuard log(behaviour_switches().inventory_log, true);
    testing::internal::CaptureStdout();
    release_item_to_world(w.targets, item, 12.4, -7.6, 1.5, -1);
    // The logged position is rounded, not cut off: -7.6 appears as -8.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "frame 50: item " + std::to_string(item) +
                  " () leaves the inventory at (12, -8) with velocity (1.50, -1.00)\n");
    EXPECT_EQ(w.logged, std::vector<int>{item});
    EXPECT_EQ(w.player.inventory->item_slots[0], 0);
    EXPECT_EQ(w.f.world.get_parent(item), 0);
    EXPECT_TRUE(w.f.world.is_component_enabled(w.f.world.get_components(item, "SimplePhysicsComponent", "", true)[0]));

    const EntityState& record = w.f.host[size_t(slot)];
    // Of the four flags set at the start only grounded survives; the other three describe a state
    // that ends with the release.
    EXPECT_EQ(record.st.w, ent_flag::grounded);
    // Position and velocity travel as one write of four floats, and the host copy must agree with
    // it.
    EXPECT_EQ(w.written_floats(slot, ent_offset::a), (std::vector<float>{12.4f, -7.6f, 1.5f, -1.0f}));
    EXPECT_EQ(record.a.z, 1.5f);
    EXPECT_EQ(w.written_floats(slot, ent_offset::ex7), std::vector<float>{1.0f});
    EXPECT_EQ(record.ex7.x, 0.25f);  // the spin lane starts on the GPU copy only
    EXPECT_EQ(w.spinning.count(item), 1u);

    // The player stands on it: picked from frame 80 on.
    w.f.world.find_entity(w.f.world.player)->x = 12.4;
    w.f.world.find_entity(w.f.world.player)->y = -8.6;
    // Released in frame 50 with a wait of 30, the item is still refused in frame 79 and accepted
    // in frame 80.
    w.f.world.set_frame(79);
    EXPECT_TRUE(w.f.world.pick_up_items_near(12.4, -8.6, true).empty());
    w.f.world.set_frame(80);
    EXPECT_EQ(w.f.world.pick_up_items_near(12.4, -8.6, true), std::vector<int>{item});
}

// The first item opts out through its component field, the second through the flags in its record.
// Neither may enter the spinning map.
TEST(ReleasedItem, NoSpinForItemsThatSayNoOrCarryARigidBody) {
    ReleaseWorld w;
    const int says_no = w.item({{"play_spinning_animation", "false"}});
    release_item_to_world(w.targets, says_no, 0, 0, 0, 0);
    const int body = w.item({}, 0x20);
    release_item_to_world(w.targets, body, 0, 0, 0, 0);
    EXPECT_TRUE(w.spinning.empty());
}

// An item without a GPU slot is passed to the spawn callback first, because its record must exist
// before the position can be written into it.
TEST(ReleasedItem, ASlotlessItemIsSetUpAndNothingHappensWithoutAnInventory) {
    ReleaseWorld w;
    const int item = w.f.world.create_entity("flask");
    w.f.world.create_component(item, "ItemComponent", {});
    int set_up = 0;
    w.f.world.callbacks.on_entity_spawned = [&](int id) {
        set_up = id;
        // Plays the part of the spawn set-up: it adds a record and links the entity to it, which
        // the release then relies on.
        w.f.world.find_entity(id)->gpu_slot = w.f.add(test::record_of_kind(EntityKind::body));
    };
    release_item_to_world(w.targets, item, 3, 4, 0, 0);
    EXPECT_EQ(set_up, item);
    EXPECT_EQ(w.f.host[size_t(w.f.world.find_entity(item)->gpu_slot)].a.x, 3.0f);

    // Without an inventory the release returns before moving anything, so x keeps its initial 0
    // instead of becoming 3.
    w.player.inventory.reset();
    const int other = w.f.world.create_entity("other");
    release_item_to_world(w.targets, other, 3, 4, 0, 0);
    EXPECT_EQ(w.f.world.find_entity(other)->x, 0);
}

}  // namespace
}  // namespace kr
