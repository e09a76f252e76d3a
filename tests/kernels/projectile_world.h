#pragma once
// ProjectileStepWorld: an EntityWorld with projectile kinds compiled from an
// archive of entity XML written by the test. Shots are uploaded and queued by
// the world's own ProjectileSystem (bound over the mapped type table, word
// pool and spawn buffer), whole ticks run
// proj_spawn and proj_step, and the slots and events are read from the
// mapped read-backs.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "entities/entity_def.h"
#include "entities/entity_test_support.h"
#include "entity_world.h"
#include "gpu/edits_record.h"
#include "gpu/projectile_events.h"
#include "gpu/projectile_table.h"
#include "spells/fx_tables.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"
#include "spells/shot.h"
#include "spells/spawn_records.h"

namespace kr::test {

// A still walker of the herd (the entities kernel leaves a slot that does not move itself): a target for shots.
inline EntityState creature_at(float x, float y, int herd) {
    EntityState e;
    e.a = {x, y, 0, 0};
    e.st.x = int32_t(EntityKind::walker);
    e.st.w = ent_flag::not_self_moving;
    e.ex8.y = herd + 1;
    return e;
}

class ProjectileStepWorld : public EntityWorld {
public:
    ProjectileStepWorld(std::string_view materials_xml, const std::map<std::string, std::string>& files)
        : EntityWorld(materials_xml), archive(make_archive(files)), defs(archive.get()), kinds(*archive, defs) {
        // The projectile read-back and passes are recorded only while entity slots are in use.
        inputs.entity_slots = 1;
        set_ctrl(kCtrlEntitySlots, 1);
        // The cells stand still: a tick records no movement or reaction steps.
        speed = 0;
    }

    // A fresh run: an empty window, tick 0 (which clears the slots and the
    // kernels' queues), no events, edits or requests, the cast ring from its
    // start, one entity slot.
    void restart() {
        std::fill(cells.begin(), cells.end(), 0u);
        upload();
        tick = 0;
        events()->count = 0;
        set_edit_count(0);
        projectiles.spawn->request_count[0] = projectiles.spawn->request_count[1] = 0;
        projectiles.shot_counter = projectiles.ring_cursor = 0;
        inputs.entity_slots = 1;
        set_ctrl(kCtrlEntitySlots, 1);
    }

    // A shot of `count` projectiles of the file, queued for the next tick.
    bool shoot(const std::string& file, float x, float y, float dx, float dy, int count = 1, int owner = 1,
               int herd = 0) {
        Shot shot;
        for (int i = 0; i < count; ++i) shot.projectiles.push_back({file, "", {}});
        return shoot(shot, x, y, dx, dy, owner, herd);
    }
    bool shoot(const Shot& shot, float x, float y, float dx, float dy, int owner = 1, int herd = 0) {
        return projectiles.spawn_shot(kinds, shot, x, y, dx, dy, tick, owner, herd);
    }

    // One tick at a time, each handing the GPU's own edits to the next, as the frame loop does.
    void run_edit_ticks(int n) {
        for (int i = 0; i < n; ++i) {
            inputs.edit_count = edit_count();
            run_ticks(1);
        }
        inputs.edit_count = 0;
    }

    // The slots as the last tick left them (fprojRead).
    std::vector<FProj> slots() {
        invalidate(g.fprojRead);
        std::vector<FProj> out(kProjectileSlots);
        std::memcpy(static_cast<void*>(out.data()), mapped.fprojReadPtr, kProjectileTableBytes);
        return out;
    }
    static std::vector<int> live(const std::vector<FProj>& s) {
        std::vector<int> out;
        for (int i = 0; i < int(s.size()); ++i)
            if (s[i].d.w != 0) out.push_back(i);
        return out;
    }

    // Lane `lane` of slot s in fxState, for the next tick.
    void write_lane(uint32_t slot, uint32_t lane, int32_t value) {
        upload_fx(g.fxState, fproj_state_offset(slot, lane), &value, 4);
    }

    ProjectileEvents* events() {
        invalidate(g.fxXev);
        return static_cast<ProjectileEvents*>(mapped.fxXevPtr);
    }
    std::vector<ProjectileEvent> take_events() {
        ProjectileEvents* e = events();
        std::vector<ProjectileEvent> out(e->events, e->events + std::min(e->count, kProjectileEventsMax));
        e->count = 0;
        return out;
    }
    uint32_t edit_count() {
        invalidate(g.edits);
        uint32_t n;
        std::memcpy(&n, mapped.editsPtr, 4);
        return n;
    }
    void set_edit_count(uint32_t n) { std::memcpy(mapped.editsPtr, &n, 4); }

    void invalidate(const GpuBuffer& b) {
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, b.mem, 0, VK_WHOLE_SIZE};
        vkInvalidateMappedMemoryRanges(g.dev, 1, &range);
    }

    std::unique_ptr<Wak> archive;
    EntityDefCache defs;
    ProjectileKinds kinds;
};

}  // namespace kr::test
