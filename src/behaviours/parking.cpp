/*
 * Takes entity trees out of play and brings them back, keeping for each parked entity how its slot
 * was given up and which children went with it. Parking handles the children first, then releases
 * the slot and stores the entry; waking consumes that entry, reverses the stored mode and then
 * goes through the children. Both directions reach children through the recurse callable, so the
 * caller must pass the one that matches the direction. Records are looked up again after such
 * calls because these may change them.
 */
#include "behaviours/parking.h"

#include <cstdio>
#include <cstdlib>

#include "behaviours/entity_slot_uploads.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/entity_state.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

bool owns_live_body(const RigidBodyTable* bodies, int slot) {
    if (!bodies || !bodies->count) return false;
    for (int b = 0; b < *bodies->count; ++b)
        if (!bodies->is_free(b) && bodies->record(b).owner == slot) return true;
    return false;
}

// Frees the slot, then marks it dead for the later steps of the frame (freeing clears the marks).
void release_slot(GpuSlots& s, int slot) {
    free_entity_gpu_slot(s, slot);
    for (std::vector<uint8_t>& marks : s.kill_marks) marks[size_t(slot)] = 1;
}

void release_bodies_and_slot(const ParkingWorld& w, int slot) {
    if (w.bodies) w.bodies->remove_owner(slot);
    release_slot(w.slots, slot);
}

}  // namespace

void park_entity(ParkingState& state, const ParkingWorld& w, int entity) {
    GpuSlots& s = w.slots;
    EntityRecord* e = s.world.find_entity(entity);
    // The alive test also makes a second parking a no-op, so the stored mode and child list are
    // not overwritten.
    if (!e || !e->alive || entity == w.player) return;
    // Gathered before the recursion, which clears the alive marks. Children already dead or parked
    // on their own stay off the list, so waking this parent does not wake them.
    std::vector<int> children;
    for (int child : s.world.get_children(entity)) {
        const EntityRecord* c = s.world.find_entity(child);
        if (c && c->alive) children.push_back(child);
    }
    for (int child : children)
        if (w.recurse) w.recurse(child);
    e = s.world.find_entity(entity);  // a child's parking may have changed the records
    if (!e) return;

    int mode = 0;
    // The slot counts as the entity's own only while the slot table still names it; otherwise a
    // stale number would free another entity's slot. Failing that, the mode stays 0.
    const int slot = e->gpu_slot;
    if (slot >= 1 && slot < int(kEntitySlots) && uint32_t(slot) < s.live_slots &&
        s.slot_entities[size_t(slot)] == entity) {
        if (owns_live_body(w.bodies, slot)) {
            mode = 2;
            // Joined parts can sit in slots of their own. Those go first, and the entity's own
            // slot is skipped here because it is released just below.
            auto parts = s.table.shape_joints.find(slot);
            if (parts != s.table.shape_joints.end())
                for (const BodyShapeJoint& part : parts->second)
                    if (is_ent_slot(part.slot) && part.slot != slot) release_bodies_and_slot(w, part.slot);
            release_bodies_and_slot(w, slot);
            // With the number given back, another entity may take the slot, so both links are cut
            // and waking has to set up a new one.
            s.slot_entities[size_t(slot)] = 0;
            e->gpu_slot = -1;
        } else {
            mode = 1;
            release_slot(s, slot);
        }
    }
    e->alive = false;
    e->parked = true;
    if (w.log)
        std::printf("frame %d: entity %d %s parked at (%.0f, %.0f), mode %d%c", s.frame, entity, e->filename.c_str(),
                    e->x, e->y, mode, '\n');
    state.parked_entities[entity] = {mode, std::move(children)};
}

void wake_entity(ParkingState& state, const ParkingWorld& w, int entity) {
    GpuSlots& s = w.slots;
    EntityRecord* e = s.world.find_entity(entity);
    if (!e || !e->parked) return;
    auto it = state.parked_entities.find(entity);
    if (it == state.parked_entities.end()) return;
    // Moved out and erased before callbacks run, so the child list stays valid whatever they do to
    // the map.
    const ParkedEntity parked = std::move(it->second);
    state.parked_entities.erase(it);
    e->parked = false;
    e->alive = true;

    if (parked.mode == 1 && e->gpu_slot >= 1 && is_ent_slot(e->gpu_slot)) {
        const int slot = e->gpu_slot;
        // The freed bit is cleared in the host record and in the table's copy, then the 4 bytes of
        // that flag word are uploaded. The kill marks set at parking go too, or later steps of the
        // frame would still take the slot for dead.
        s.ents[size_t(slot)].st.w &= ~ent_flag::freed;
        if (size_t(slot) < s.table.ents.size()) s.table.ents[size_t(slot)].st.w &= ~ent_flag::freed;
        upload_host_ent(s, slot, ent_offset::st + ent_offset::lw, 4);
        for (std::vector<uint8_t>& marks : s.kill_marks) marks[size_t(slot)] = 0;
    } else if (parked.mode == 2) {
        state.waking_entity_flag = true;
        if (s.world.callbacks.on_entity_spawned) s.world.callbacks.on_entity_spawned(entity);
        state.waking_entity_flag = false;
        e = s.world.find_entity(entity);
        const int slot = e ? e->gpu_slot : -1;
        if (slot >= 1 && is_ent_slot(slot)) {
            const std::vector<int> models = s.world.get_components(entity, "DamageModelComponent", "", true);
            const ComponentRecord* c = models.empty() ? nullptr : s.world.find_component(models.front());
            auto hp = c ? c->fields.find("hp") : std::map<std::string, std::string>::const_iterator{};
            // Carries the component's hit points over to the new slot. A missing, zero or
            // unreadable value leaves what the setup put there. Testing c first keeps the empty
            // iterator from being compared.
            if (c && hp != c->fields.end() && std::atof(hp->second.c_str()) > 0) {
                s.ents[size_t(slot)].hp.x = float(std::atof(hp->second.c_str()));
                upload_host_ent(s, slot, ent_offset::hp + ent_offset::lx, 4);
            }
        }
    }
    for (int child : parked.children)
        if (w.recurse) w.recurse(child);
    e = s.world.find_entity(entity);
    if (w.log && e)
        std::printf("frame %d: entity %d %s wakes at (%.0f, %.0f)%c", s.frame, entity, e->filename.c_str(), e->x, e->y,
                    '\n');
}

// Returns a copy in ascending id order, so the caller can wake entities, which erases entries,
// while walking it.
std::vector<int> parked_ids(const ParkingState& state) {
    std::vector<int> ids;
    ids.reserve(state.parked_entities.size());
    for (const auto& [id, parked] : state.parked_entities) ids.push_back(id);
    return ids;
}

}  // namespace kr
