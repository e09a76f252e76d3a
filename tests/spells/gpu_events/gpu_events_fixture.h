/*
 * Builds what run_gpu_events needs in plain memory and lets a test drive it. The constructor
 * points the services at the fixture's own members, so the walk reads and writes data the test can
 * inspect. A test calls add_creatures and type as needed, queues records with add, and hands them
 * over with run; the outcome is then read through requests, projectile_writes, count_of or the
 * slots' host copy. State, twins and the world last from one run to the next.
 */
#pragma once
// The walk of the GPU events over state a test owns: a fake fxXev buffer, the
// host copy of the projectile slots, the slot fixture of the behaviours with an
// entity world over a small archive of entity files, a projectile system over
// plain memory with its kinds, and recording fakes for the rigid bodies.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "behaviours/gpu_slots_fixture.h"
#include "behaviours/slot_damage.h"
#include "entities/entity_test_support.h"
#include "spells/frame/gpu_events.h"
#include "spells/fx_tables.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"
#include "spells/spawn_records.h"

namespace kr::test {

// The files refer to one another: bouncer and burster spawn spark, the explosion of burster loads
// shard, scripted and rock, and marker, stainer and dropper lead to mark. A change to one of the
// shared files can therefore show up in several tests.
inline const std::map<std::string, std::string> kEventFiles = {
    {"data/entities/particles/critical_hit.xml", R"(<Entity tags="critical_hit"/>)"},
    {"data/entities/misc/electricity.xml", "<Entity/>"},
    {"data/p/spark.xml", "<Entity><ProjectileComponent/></Entity>"},
    {"data/p/bouncer.xml", R"(<Entity><ProjectileComponent bounce_fx_file="data/p/spark.xml"/></Entity>)"},
    {"data/p/creature.xml", "<Entity><AnimalAIComponent/></Entity>"},
    {"data/p/bolt.xml", "<Entity><ProjectileComponent/></Entity>"},
    {"data/p/twin.xml",
     "<Entity><ProjectileComponent/><LightningComponent/><ArcComponent/><VelocityComponent/></Entity>"},
    {"data/p/burster.xml",
     R"(<Entity><ProjectileComponent on_collision_spawn_entity="1" spawn_entity="data/p/spark.xml"
        spawn_entity_is_projectile="1"><config_explosion load_this_entity="data/p/shard.xml,,data/p/scripted.xml,data/p/rock.xml"/>
        </ProjectileComponent></Entity>)"},
    {"data/p/shard.xml", R"(<Entity><SimplePhysicsComponent/><VelocityComponent><mVelocity x="120" y="nan"/>
        </VelocityComponent></Entity>)"},
    {"data/p/scripted.xml",
     R"(<Entity><SimplePhysicsComponent/><VelocityComponent/><LuaComponent script_source_file="data/s.lua" execute_on_added="0"/></Entity>)"},
    {"data/p/rock.xml", "<Entity><SimplePhysicsComponent/></Entity>"},
    {"data/p/mark.xml", "<Entity><GameEffectComponent/><SpriteComponent/></Entity>"},
    {"data/p/marker.xml",
     R"(<Entity><ProjectileComponent/><HitEffectComponent effect_hit="LOAD_ENTITY" value_string="data/p/mark.xml"/></Entity>)"},
    {"data/p/swapper.xml", R"(<Entity><ProjectileComponent/><HitEffectComponent effect_hit="SWAPPER"/></Entity>)"},
    {"data/p/stainer.xml",
     R"(<Entity><ProjectileComponent/><HitEffectComponent effect_hit="LOAD_CHILD_ENTITY_LIMIT_TO_X"
        value_string="data/p/mark.xml" value="2" condition_status="WET"/></Entity>)"},
    {"data/p/dropper.xml",
     R"(<Entity><ProjectileComponent on_collision_spawn_entity="1" spawn_entity="data/p/mark.xml"/></Entity>)"},
};

// Members are built in the order they stand, and later ones use earlier ones: the archive comes
// before kind_defs, and that before kinds. The services keep pointers and a captured this into the
// object, so it must stay where it was built.
struct EventFixture {
    std::unique_ptr<Wak> wak = make_archive(kEventFiles);
    SlotsFixture slots;
    EntityDefCache kind_defs{wak.get()};
    ProjectileKinds kinds{*wak, kind_defs};
    std::vector<std::byte> tables = std::vector<std::byte>(kFxTablesBytes);
    std::vector<uint32_t> pool = std::vector<uint32_t>(kFxPoolWords);
    std::vector<std::byte> spawn_bytes = std::vector<std::byte>(kSpawnBufferBytes);
    ProjectileSystem system;
    std::vector<FProj> projectiles = std::vector<FProj>(kProjectileSlots);
    std::vector<std::byte> xev_bytes = std::vector<std::byte>(kProjectileEventsBytes);
    // A typed view of xev_bytes, which must not be resized while the fixture lives.
    ProjectileEvents& events = *reinterpret_cast<ProjectileEvents*>(xev_bytes.data());
    GpuEventState state;
    TwinList twins;
    GpuEventServices services;
    EntityRuntime& world = slots.world;

    EventFixture() {
        world.wak = wak.get();
        world.defs.wak = wak.get();
        system.bind_buffers(tables, pool, spawn_bytes);
        // A made-up handle that must never reach Vulkan; tests look at the queued uploads instead.
        slots.g.fxState.buf = reinterpret_cast<VkBuffer>(uintptr_t{1});
        slots.g.fxState.size = kFxStateBytes;
        services.world = &world;
        services.slots = &slots.slots;
        services.give_damageable_slot = [this](int twin, int link) {
            give_damageable_gpu_slot(slots.slots, twin, link);
        };
        services.projectiles = &system;
        services.kinds = &kinds;
        services.twins = &twins;
        services.projectile_slots = projectiles;
        services.upload = &slots.upload;
        services.ctrl = slots.ctrl.data();
        services.tick = 100;
        slots.frame = 100;
    }

    // The type index of a file's kind, registered on first use.
    int type(const std::string& file) { return system.types().register_type(kinds.get(file)); }

    // A player on slot 0 and `others` creatures behind it; the entity ids.
    std::vector<int> add_creatures(int others) {
        std::vector<int> ids;
        // The bound is inclusive because the player comes first: others = 2 gives three ids, for
        // slots 0 to 2.
        for (int i = 0; i <= others; ++i)
            ids.push_back(slots.add_entity(record_of_kind(i == 0 ? EntityKind::player : EntityKind::walker)));
        world.set_player(ids.front());
        // A shooter slot at or past slot_count is treated as not in use, so the count has to
        // follow each batch of new creatures.
        services.slot_count = slots.live;
        return ids;
    }

    // The count doubles as the index of the next free record. There is no wrap, so callers keep
    // within kProjectileEventsMax.
    void add(float x, float y, float code, float data) { events.events[events.count++] = {x, y, code, data}; }

    void run() { run_gpu_events(state, events, services); }

    // Live entities spawned from the file.
    int count_of(const std::string& file) { return int(world.entities_with_file_matching(file).size()); }

    // The lowest bit of the tick picks one of two lists. Ticks 100 and 102 share list 0, so the
    // requests of both add up there, while 101 would look at list 1.
    const SpawnRequest* requests() const { return system.spawn->requests[uint32_t(services.tick) & 1u]; }
    int request_count() const { return system.spawn->request_count[uint32_t(services.tick) & 1u]; }

    // (offset, bytes) of every queued write into fxState.
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> projectile_writes() const {
        std::vector<std::pair<uint64_t, std::vector<uint8_t>>> out;
        // Uploads to other buffers can wait in the same queue, so the destination picks out those
        // for fxState.
        for (const PendingUpload& p : slots.pending)
            if (p.dst == &slots.g.fxState) out.emplace_back(p.offset, p.bytes);
        return out;
    }
};

}  // namespace kr::test
