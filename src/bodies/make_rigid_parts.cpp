/*
 * Builds the bodies of an entity's part slots and ties them to its main body. make_part_bodies
 * puts the main body into a fresh collision group, then walks the part records in order. A part
 * that already has a body is only regrouped and rejoined; otherwise a nested make_rigid builds
 * one, which then gets the part's material, damping and hit points. join_part resolves body names
 * through a map that grows along the walk, so the order of the records matters.
 */
#include "bodies/make_rigid_parts.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bodies/make_rigid.h"
#include "data/material_table.h"
#include "entities/entity_def.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "physics/body_material.h"
#include "physics/phys_records.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr int kPartJointKind = 1;

// The last live record owned by the slot, -1 when none.
int last_body_of(const RigidBodyTable& table, int slot) {
    // The scan runs from the end, so of several live records with the same owner the one with the
    // highest index wins.
    for (int i = *table.count - 1; i >= 0; --i)
        if (!table.is_free(i) && table.record(i).owner == slot) return i;
    return -1;
}

// A part material named or, by a leading digit, indexed.
const MaterialDef* part_material(const MaterialTable& materials, const std::string& name) {
    // An exact name wins over an index. Otherwise atoi reads the leading digits, so "12" and "12x"
    // both mean index 12, and an index past the table gives null.
    if (const MaterialDef* m = materials.find(name)) return m;
    if (name.empty() || name[0] < '0' || name[0] > '9') return nullptr;
    const int index = std::atoi(name.c_str());
    return index >= 0 && size_t(index) < materials.size() ? &materials.materials[size_t(index)] : nullptr;
}

// The joint flags of a jointed part: slot x 256 + its joint group's low byte, -1 below group 1.
int part_joint_flags(int slot, const BodyShapeJoint& part) {
    // Slot 5 with joint group 3 gives 1283; group 259 keeps only its low byte, 3, and gives the
    // same.
    return part.joint_id < 1 ? -1 : slot * 256 + (part.joint_id & 0xff);
}

// A part's joint to the body its record names, or to the main body.
void join_part(MakeRigidContext& ctx, std::map<std::string, int>& ids, int slot, int main_body, int part_body,
               const BodyShapeJoint& part, bool new_body) {
    RigidBodyTable& table = ctx.table;
    if (!part.revolute) {
        table.add_joint(main_body, part_body, part.joint_x, part.joint_y, 0, kPartJointKind, -1);
        return;
    }
    // The part registers its own name before the look-up, so later records can name it; a record
    // naming a body still to come falls back to the main body.
    ids[part.body_id] = part_body;
    const auto to = ids.find(part.body1_id);
    const double force = ctx.switches.no_joint_break ? 0 : part.break_force;
    // A body that was already there gets a joint only when that joint ends at the main body; one
    // that would end at another part is left out.
    if (!new_body && to != ids.end() && to->second != main_body) return;
    const int owner = to == ids.end() ? main_body : to->second;
    table.add_joint(owner, part_body, part.joint_x, part.joint_y, force, phys::kJointRelativeToStart,
                    part_joint_flags(slot, part));
}

}  // namespace

void make_part_bodies(MakeRigidContext& ctx, const EntityDef* def, int slot, int main_body) {
    const auto parts = ctx.slots.table.shape_joints.find(slot);
    if (parts == ctx.slots.table.shape_joints.end()) return;
    RigidBodyTable& table = ctx.table;
    GpuSlots& s = ctx.slots;
    const int group = ++ctx.state.body_collision_group_counter;
    table.set_collision_group(main_body, group, false);
    std::map<std::string, int> ids;
    // With no definition the map starts empty, and unresolved names still lead to the main body.
    if (def) {
        const ComponentDef* image = def->first_component("PhysicsImageShapeComponent");
        ids[image ? component_def_value(*image, "body_id", "0") : "0"] = main_body;
    }
    // The nested calls may add records to the part map; the list is copied first.
    const std::vector<BodyShapeJoint> list = parts->second;
    for (const BodyShapeJoint& part : list) {
        int part_body = last_body_of(table, part.slot);
        if (part_body >= 0) {
            table.set_collision_group(part_body, group, false);
            join_part(ctx, ids, slot, main_body, part_body, part, false);
            continue;
        }
        ctx.state.building_part_bodies = true;
        make_rigid(ctx, part.slot);
        ctx.state.building_part_bodies = false;
        // make_rigid returns nothing, so its result is looked up by owner; when it made no body
        // the part is skipped.
        part_body = last_body_of(table, part.slot);
        if (part_body < 0) continue;
        if (const MaterialDef* m = part_material(ctx.materials, part.material)) {
            apply_material_coefficients(table, part_body, *m);
            if (is_ent_slot(part.slot)) set_fire_state(ctx, part.slot, *m, false);
        }
        table.set_body_flags(part_body, 0, part.angular_damping, true, false, false, false);
        table.set_collision_group(part_body, group, false);
        ctx.body_tables.part_main_body[part_body] = main_body;
        if (is_ent_slot(part.slot)) {
            s.ents[size_t(part.slot)].hp.x = 1e9f;
            upload_host_ent(s, part.slot, ent_offset::hp, 4);
        }
        table.record(part_body).origin_plus_one = float(slot + 1);
        join_part(ctx, ids, slot, main_body, part_body, part, true);
        if (part.has_surface_joint)
            table.surface_nail(part_body, part.surface_x, part.surface_y, part.surface_ray_x, part.surface_ray_y,
                               part.surface_break_force);
    }
}


}  // namespace kr
