#pragma once
// A projectile state over plain host memory for an entity world the caller
// owns: the kind cache over a small archive, the projectile system bound to
// its own buffers, and the read-back projectile slots the twin services see.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/entity_test_support.h"
#include "spells/frame/projectile_state.h"
#include "spells/fx_tables.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/spawn_records.h"

namespace kr::test {

struct ProjectileStateFixture {
    std::unique_ptr<Wak> wak;
    EntityDefCache kind_defs{nullptr};
    std::vector<std::byte> tables = std::vector<std::byte>(kFxTablesBytes);
    std::vector<uint32_t> pool = std::vector<uint32_t>(kFxPoolWords);
    std::vector<std::byte> spawn_bytes = std::vector<std::byte>(kSpawnBufferBytes);
    std::vector<FProj> read = std::vector<FProj>(kProjectileSlots);
    ProjectileState p;

    ProjectileStateFixture(EntityRuntime& world, const std::map<std::string, std::string>& files)
        : wak(make_archive(files)) {
        world.wak = wak.get();
        world.defs.wak = wak.get();
        kind_defs.wak = wak.get();
        p.kinds = std::make_unique<ProjectileKinds>(*wak, kind_defs);
        p.system = std::make_unique<ProjectileSystem>();
        p.system->bind_buffers(tables, pool, spawn_bytes);
        p.twin_services.world = &world;
        p.twin_services.twins = &p.twins;
        p.twin_services.read = read.data();
    }

    // A twin record of the entity bound to the slot and serial.
    void twin(int entity, int slot, uint32_t serial) {
        ProjectileTwin t;
        t.slot = slot;
        t.serial = serial;
        t.entity = entity;
        p.twins.append(t);
    }
};

}  // namespace kr::test
