/*
 * Replaces the bodies and GPU slot of an entity that gained shape components while running. The
 * live components are compared with the definition, the surplus is stored in the record's
 * extra_components, the old slots are freed, and on_entity_spawned is called to build anew.
 * Nothing is freed unless there is a surplus, a spawn hook and an old slot.
 */
#include "bodies/rebuild_entity_bodies.h"

#include <cstdio>
#include <string>
#include <vector>

#include "behaviours/entity_slot_uploads.h"
#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

const char* const kShapeTypes[] = {"PhysicsImageShapeComponent", "PhysicsJoint2Component"};

// The entity's live components of the two shape types past those its definition holds, as definitions.
std::vector<ComponentDef> script_added_shapes(EntityRuntime& world, const EntityDef& def, int entity) {
    std::vector<ComponentDef> added;
    for (const char* type : kShapeTypes) {
        const std::vector<int> live = world.get_components(entity, type, "", true);
        // The live list is taken to start with the definition's own components: with 1 defined and
        // 3 live, indices 1 and 2 are the added ones.
        for (size_t i = def.components_of_type(type).size(); i < live.size(); ++i)
            if (const ComponentRecord* c = world.find_component(live[i])) added.push_back({type, {c->fields.begin(), c->fields.end()}});
    }
    return added;
}

// The slot's bodies and GPU slot go; its death is marked handled, so that the freed slot is no death.
void free_body_slot(GpuSlots& s, RigidBodyTable& table, int slot) {
    table.remove_owner(slot);
    free_entity_gpu_slot(s, slot);
    if (!is_ent_slot(slot)) return;
    for (std::vector<uint8_t>& marks : s.kill_marks) marks[size_t(slot)] = 1;
}

}  // namespace

void rebuild_entity_bodies(GpuSlots& s, RigidBodyTable& table, bool body_log, int entity) {
    EntityRuntime& world = s.world;
    EntityRecord* record = world.find_entity(entity);
    const EntityDef* def = record ? s.table.defs.get(record->filename) : nullptr;
    if (!def || !world.callbacks.on_entity_spawned) return;
    std::vector<ComponentDef> added = script_added_shapes(world, *def, entity);
    if (added.empty()) return;
    std::vector<ComponentDef>& extra = record->extra_components;
    // The new list holds the full surplus, so shape entries stored by an earlier call are dropped
    // first; otherwise the same shape would be carried twice.
    extra.erase(drop_physics_shape_defs(extra.begin(), extra.end()), extra.end());
    const size_t count = added.size();
    extra.insert(extra.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    const int old_slot = record->gpu_slot;
    // An entity without a slot has nothing to free, but it keeps the stored extras.
    if (old_slot < 0) return;
    if (is_ent_slot(old_slot)) {
        if (const auto parts = s.table.shape_joints.find(old_slot); parts != s.table.shape_joints.end())
            for (const BodyShapeJoint& part : parts->second) free_body_slot(s, table, part.slot);
        free_body_slot(s, table, old_slot);
        s.slot_entities[size_t(old_slot)] = 0;
    }
    // Cleared before the hook runs, so that a hook that assigns no slot leaves -1 here and not the
    // freed slot.
    record->gpu_slot = -1;
    world.callbacks.on_entity_spawned(entity);
    // The spawn may have run scripts that killed the entity; its record is read again.
    record = world.find_entity(entity);
    const int new_slot = record ? record->gpu_slot : -1;
    if (body_log)
        std::printf("frame %d: %s %d made its bodies again (%zu script components), slot %d -> %d%c", s.frame,
                    record ? record->filename.c_str() : "", entity, count, old_slot, new_slot, '\n');
}

}  // namespace kr
