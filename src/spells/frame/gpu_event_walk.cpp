/*
 * Turns the numbers in an event into engine objects and carries out the spawns and uploads the
 * handlers ask for. Lookups answer null, 0 or -1 when a service is absent or an index is out of
 * range, so handlers test the result. Spawning takes two paths: row_of finds a cached row that
 * queue_row passes to the projectile system, while load makes an entity in the world directly.
 * Projectile flags change in the host copy first and are then uploaded as a single lane.
 */
#include "spells/frame/gpu_event_walk.h"

#include <cmath>
#include <limits>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"

namespace kr {

// Rounds to the nearest integer, so 2.6 gives 3. The largest int becomes 2147483648 as a float,
// and excluding that value keeps the result within int.
int event_int(float lane) {
    if (!std::isfinite(lane) || std::fabs(lane) >= float(std::numeric_limits<int>::max())) return -1;
    return int(std::lround(lane));
}

const ProjectileKind* EventWalk::kind_of_type(int type) const {
    return s.projectiles ? s.projectiles->types().kind_of_type(type) : nullptr;
}

int EventWalk::entity_of_slot(int slot) const {
    if (!s.world || slot < 0 || uint32_t(slot) >= s.slot_count) return 0;
    // The player is answered from the world, so slot 0 works even without the slot table.
    if (slot == 0) return s.world->player;
    if (!s.slots || size_t(slot) >= s.slots->slot_entities.size()) return 0;
    return s.slots->slot_entities[size_t(slot)];
}

EntityState* EventWalk::record(int slot) const {
    if (!s.slots || !is_ent_slot(slot) || uint32_t(slot) >= s.slot_count) return nullptr;
    return &s.slots->ents[size_t(slot)];
}

FProj* EventWalk::projectile(int slot) const {
    if (slot < 0 || size_t(slot) >= s.projectile_slots.size()) return nullptr;
    return &s.projectile_slots[size_t(slot)];
}

bool EventWalk::holds_serial(int slot, uint32_t serial) const {
    const FProj* p = projectile(slot);
    return p && uint32_t(p->d.w) == serial;
}

void EventWalk::write_projectile_lane(int slot, uint32_t lane, int32_t value) const {
    // Checked against the GPU table's size, not the host copy's, so a lane can be written when no
    // host copy exists.
    if (!s.upload || slot < 0 || slot >= int(kProjectileSlots)) return;
    gpu_write(*s.upload, s.upload->g->fxState, fproj_state_offset(uint32_t(slot), lane), &value, sizeof value);
}

void EventWalk::set_projectile_flags(int slot, int32_t bits) const {
    FProj* p = projectile(slot);
    if (!p) return;
    // Updating the host copy keeps the flags already set and lets later events of the same walk
    // see the new ones.
    p->d.z |= bits;
    write_projectile_lane(slot, fproj_lane::flags, p->d.z);
}

void EventWalk::upload_record(int slot, size_t offset, size_t len) const {
    if (s.slots) upload_host_ent(*s.slots, slot, offset, len);
}

int EventWalk::row_of(EventRowUse use, const std::string& file) const {
    if (!s.projectiles || !s.kinds) return -1;
    // Each use has its own cache, kept across frames, so a file met under two uses is requested
    // once for each.
    auto& cache = state.rows[size_t(use)];
    if (const auto it = cache.find(file); it != cache.end()) return it->second;
    const int row = s.projectiles->single_projectile_shot(*s.kinds, file);
    cache.emplace(file, row);
    return row;
}

void EventWalk::queue_row(float x, float y, float vx, float vy, int row, int mode, int shooter, int herd,
                          bool flag) const {
    if (s.projectiles) s.projectiles->queue_owned_spawn(s.tick, x, y, vx, vy, row, mode, shooter, herd, flag, 0);
}

int EventWalk::load(const std::string& file, float x, float y, bool run_scripts) const {
    return s.world ? s.world->spawn_from_xml(file, x, y, 0, run_scripts, nullptr) : 0;
}

void EventWalk::set_field_of_components(int entity, const std::string& type, const std::string& field,
                                        const std::string& text) const {
    // The world is not tested here; callers must have checked it.
    for (int c : s.world->get_components(entity, type, "", true))
        s.world->set_component_value(c, field, LVal::string(std::string(text)));
}

}  // namespace kr
