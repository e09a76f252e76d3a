// What a kill in the entity world sets going, in order: the twin's
// projectile marked while its slot still holds the twin's serial, the sounds
// released, the GPU slot freed with its kill marks, the death explosions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "behaviours/killed_entity_slot.h"
#include "core/glue/kill_hooks.h"
#include "core/recording/simulation_recording.h"
#include "entities/runtime_callbacks.h"
#include "gpu/gpu_buffers.h"
#include "gpu/projectile_table.h"
#include "gpu_slots_fixture.h"
#include "spells/projectile_twin.h"

namespace kr {
namespace {

struct HostCallbacksKillChain : ::testing::Test, test::SlotsFixture {
    TwinList twins;
    SimulationFrame sim;
    MappedBuffers mapped;
    std::vector<FProj> projectiles = std::vector<FProj>(kProjectileSlots);
    std::vector<std::string> order;

    HostCallbacksKillChain() {
        for (std::vector<uint8_t>& marks : kill_marks) marks.assign(kEntitySlots, 0);
        g.fxState.buf = reinterpret_cast<VkBuffer>(uintptr_t{2});
        g.fxState.size = kFxStateBytes;
        sim.cells_read = true;
        mapped.fprojReadPtr = projectiles.data();
        // The slot hooks' own kill callback, as attach_entity_slot_hooks installs it.
        world.callbacks.on_entity_killed = [this](int entity) {
            order.push_back("slot");
            release_killed_entity_slot(slots, entity, false);
        };
        KillServices services;
        services.twin_death = [this](const ProjectileTwin& twin, double x, double y) {
            order.push_back("twin " + std::to_string(twin.entity) + " at " + std::to_string(int(x)) + "," +
                            std::to_string(int(y)));
        };
        services.destroyed_audio = [this](int entity) { order.push_back("audio " + std::to_string(entity)); };
        services.death_explosions = [this](int entity) { order.push_back("explode " + std::to_string(entity)); };
        chain_kill_hooks(world, {twins, sim, mapped, upload, g.fxState}, services, world.callbacks);
    }

    // The queued writes into the projectile state buffer.
    std::vector<PendingUpload> projectile_writes() const {
        std::vector<PendingUpload> out;
        for (const PendingUpload& p : pending)
            if (p.dst == &g.fxState) out.push_back(p);
        return out;
    }
};

TEST_F(HostCallbacksKillChain, AnEntityWithoutSlotStillReleasesItsSoundsAndExplodes) {
    const int id = world.create_entity("");
    world.kill_entity(id);
    EXPECT_EQ(order,
              (std::vector<std::string>{"audio " + std::to_string(id), "slot", "explode " + std::to_string(id)}));
    for (const std::vector<uint8_t>& marks : kill_marks) EXPECT_EQ(std::count(marks.begin(), marks.end(), 1), 0);
}

TEST_F(HostCallbacksKillChain, ASlottedEntityIsMarkedAfterItsSlotIsFreed) {
    add_entity(test::record_of_kind(EntityKind::walker));
    const int id = add_entity(test::record_of_kind(EntityKind::walker));
    world.kill_entity(id);
    EXPECT_EQ(order,
              (std::vector<std::string>{"audio " + std::to_string(id), "slot", "explode " + std::to_string(id)}));
    EXPECT_EQ(kill_marks[0][1], 1);
    EXPECT_EQ(kill_marks[1][1], 1);
    EXPECT_EQ(kill_marks[0][0], 0);
}

TEST_F(HostCallbacksKillChain, OnlyATwinWhoseSlotKeptItsSerialIsMarkedKilled) {
    const int kept = world.create_entity("");
    const int reused = world.create_entity("");
    world.find_entity(kept)->x = 40;
    world.find_entity(kept)->y = 60;
    projectiles[7].d.w = 11;
    projectiles[7].d.z = 0x3;
    projectiles[9].d.w = 12;  // the slot went to another projectile since
    twins.records.push_back({9, 5, reused, ""});
    twins.records.push_back({7, 11, kept, ""});
    twins.records.push_back({8, 4, kept, ""});  // only the first twin of an entity is handled

    world.kill_entity(reused);
    EXPECT_TRUE(projectile_writes().empty());
    world.kill_entity(kept);
    const std::vector<PendingUpload> writes = projectile_writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].offset, fproj_state_offset(7, fproj_lane::flags));
    int32_t flags = 0;
    ASSERT_EQ(writes[0].bytes.size(), 4u);
    std::memcpy(&flags, writes[0].bytes.data(), 4);
    EXPECT_EQ(flags, 0x3 | fproj_flag::killed);
    // The twin's place goes out first, then the rest of the chain.
    ASSERT_EQ(order.size(), 8u);
    EXPECT_EQ(order[4], "twin " + std::to_string(kept) + " at 40,60");
    EXPECT_EQ(order[5], "audio " + std::to_string(kept));
}

TEST_F(HostCallbacksKillChain, BeforeAProjectileReadBackNoTwinIsMarked) {
    sim.cells_read = false;
    const int id = world.create_entity("");
    projectiles[3].d.w = 1;
    twins.records.push_back({3, 1, id, ""});
    world.kill_entity(id);
    EXPECT_TRUE(projectile_writes().empty());
    EXPECT_EQ(order.size(), 4u);  // twin, audio, slot, explode
}

}  // namespace
}  // namespace kr
