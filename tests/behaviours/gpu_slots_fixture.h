#pragma once
// The engine state of the slot behaviours, owned by a test: a host table of
// records, an entity world without scripts, and an upload queue that only
// collects (no device).
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "entities/gpu_slots.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "gpu/gpu_context.h"

namespace kr::test {

struct SlotsFixture {
    std::vector<EntityState> host = std::vector<EntityState>(kEntitySlots);
    uint32_t live = 0;
    bool batching = true;
    std::vector<PendingUpload> pending;
    GpuContext g;
    GpuWriteContext upload{&batching, &g, &pending};
    GpuEntityTable table{nullptr};
    std::vector<int> slot_entities = std::vector<int>(kEntitySlots);
    std::array<std::vector<uint8_t>, 2> kill_marks{std::vector<uint8_t>(kEntitySlots, 1),
                                                   std::vector<uint8_t>(kEntitySlots, 1)};
    std::vector<float> slot_hp = std::vector<float>(kEntitySlots);
    int attacker = 0;
    int frame = 0;
    std::vector<float> ctrl = std::vector<float>(kCtrlWords);
    EntityRuntime world{nullptr, nullptr};
    GpuSlots slots{.ents = std::span<EntityState, kEntitySlots>(host.data(), kEntitySlots),
                   .live_slots = live,
                   .upload = upload,
                   .table = table,
                   .slot_entities = slot_entities,
                   .kill_marks = kill_marks,
                   .slot_hp = slot_hp,
                   .attacker = attacker,
                   .frame = frame,
                   .ctrl = std::span<float, kCtrlWords>(ctrl.data(), kCtrlWords),
                   .world = world};

    // archive: where the entity world reads its entity files; null for none.
    explicit SlotsFixture(const Wak* archive = nullptr) : world(archive, nullptr) {
        // A buffer handle that is never used: batched writes only check the range.
        g.ents.buf = reinterpret_cast<VkBuffer>(uintptr_t{1});
        g.ents.size = kEntTableBytes;
    }

    // Puts the record into the next slot, in the table and in the host copy.
    int add(const EntityState& e) {
        table.ents.push_back(e);
        host[live] = e;
        return int(live++);
    }

    // A new entity of the world on a new slot with this record.
    int add_entity(const EntityState& e) {
        const int id = world.create_entity("");
        const int slot = add(e);
        world.find_entity(id)->gpu_slot = slot;
        slot_entities[size_t(slot)] = id;
        return id;
    }

    // (offset, length) of every queued write into the entity table, in order.
    std::vector<std::pair<uint64_t, size_t>> ent_writes() const {
        std::vector<std::pair<uint64_t, size_t>> out;
        for (const PendingUpload& p : pending)
            if (p.dst == &g.ents) out.emplace_back(p.offset, p.bytes.size());
        return out;
    }
};

inline EntityState record_of_kind(EntityKind kind, float x = 0, float y = 0) {
    EntityState e;
    e.st.x = int32_t(kind);
    e.a.x = x;
    e.a.y = y;
    return e;
}

// Byte offset of a lane of a slot's record in the entity table.
inline uint64_t ent_byte(int slot, size_t offset) { return uint64_t(slot) * kEntRecordBytes + offset; }

}  // namespace kr::test
