#pragma once
// The twin operations over state a test owns: an entity world over a small
// archive, the kind cache and a projectile system over plain memory, the
// read-back projectile slots, the GPU entity slots' entities, and the fxState
// writes recorded in order.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/entity_test_support.h"
#include "spells/fx_tables.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"
#include "spells/spawn_records.h"
#include "spells/twin_mirror.h"

namespace kr::test {

struct FxWrite {
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;

    float as_float(size_t i = 0) const {
        float v = 0;
        std::memcpy(&v, bytes.data() + 4 * i, 4);
        return v;
    }
    int32_t as_int() const {
        int32_t v = 0;
        std::memcpy(&v, bytes.data(), 4);
        return v;
    }
};

struct TwinFixture {
    std::unique_ptr<Wak> wak;
    EntityRuntime world{nullptr, nullptr};
    EntityDefCache kind_defs{nullptr};
    std::unique_ptr<ProjectileKinds> kinds;
    std::vector<std::byte> tables = std::vector<std::byte>(kFxTablesBytes);
    std::vector<uint32_t> pool = std::vector<uint32_t>(kFxPoolWords);
    std::vector<std::byte> spawn_bytes = std::vector<std::byte>(kSpawnBufferBytes);
    ProjectileSystem system;
    std::vector<FProj> read = std::vector<FProj>(kProjectileSlots);
    std::vector<int> slot_entities = std::vector<int>(16, 0);
    uint32_t slot_count = 1;
    TwinList twins;
    std::vector<FxWrite> writes;
    TwinServices s;

    explicit TwinFixture(const std::map<std::string, std::string>& files) : wak(make_archive(files)) {
        world.wak = wak.get();
        world.defs.wak = wak.get();
        kind_defs.wak = wak.get();
        kinds = std::make_unique<ProjectileKinds>(*wak, kind_defs);
        system.bind_buffers(tables, pool, spawn_bytes);
        s.world = &world;
        s.twins = &twins;
        s.read = read.data();
        s.write_fx_state = [this](uint64_t offset, const void* bytes, size_t size) {
            const auto* b = static_cast<const uint8_t*>(bytes);
            writes.push_back({offset, std::vector<uint8_t>(b, b + size)});
        };
        s.slot_entities = &slot_entities;
        s.slot_count = &slot_count;
        s.kind_of_type = [this](int type) { return system.types().kind_of_type(type); };
    }

    int spawn(const std::string& file) { return world.spawn_from_xml(file, 0, 0, 0, false, nullptr); }
    int type(const std::string& file) { return system.types().register_type(kinds->get(file)); }
    // The entity's first component of the type.
    ComponentRecord& component(int entity, const std::string& type) {
        return *world.find_component(world.get_components(entity, type, "", true).at(0));
    }
    std::string field(int entity, const std::string& type, const std::string& name) {
        const auto& f = component(entity, type).fields;
        const auto it = f.find(name);
        return it == f.end() ? "<none>" : it->second;
    }
    // A twin record of the entity bound to the slot, whose read-back shows the serial.
    ProjectileTwin& bind(int entity, int slot, uint32_t serial) {
        read[size_t(slot)].d.w = int32_t(serial);
        ProjectileTwin t;
        t.slot = slot;
        t.serial = serial;
        t.entity = entity;
        twins.append(t);
        return twins.records.back();
    }
};

}  // namespace kr::test
