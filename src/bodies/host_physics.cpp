/*
 * Runs one tick of rigid body physics on the host and passes its results to the entities.
 * run_host_physics sets the motors first so that the step uses them, then pulls the new poses into
 * the body table for the work that follows. Sleeping bodies may turn into cells, which frees their
 * owner slots. The impulse list in the physics system links the last two stages: the test hooks
 * may add to it, and apply_impacts reads and empties it.
 */
#include "bodies/host_physics.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

#include "behaviours/entity_slot_uploads.h"
#include "bodies/host_physics_switches.h"
#include "bodies/physics_state.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr int kWindowW = 1024, kWindowH = 576;

// 17 significant digits bring a double back exactly when the text is parsed. With fewer, the
// stored motor value could differ from the current one and be sent again every tick.
std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Step 1: the motors of the jointed bodies whose speed or torque the scripts changed.
void drive_joint_motors(phys::PhysSystem& system, EntityRuntime& world, int frame, bool log) {
    static const std::string kType = "PhysicsJoint2MutatorComponent";
    for (const int entity : world.entities_with_component(kType)) {
        const auto it = world.entities.find(entity);
        if (it == world.entities.end() || !it->second.alive || it->second.gpu_slot < 0) continue;
        const int slot = it->second.gpu_slot;
        for (const int c : world.get_components(entity, kType, "", false)) {
            const int joint = int(world.component_number_or(c, "joint_id", 0));
            const double speed = world.component_number_or(c, "motor_speed", 0);
            // The fallbacks differ, 1 here and 0 for the previous torque, so a component with
            // neither value counts as changed and has its torque set once.
            const double torque = world.component_number_or(c, "motor_max_torque", 1);
            const double last_speed = world.component_number_or(c, "mPreviousMotorSpeed", 0);
            const double last_torque = world.component_number_or(c, "mPreviousMotorMaxTorque", 0);
            if (joint <= 0 || (speed == last_speed && torque == last_torque)) continue;
            ComponentRecord* record = world.find_component(c);
            // The slot sits above the low eight bits of the joint id: slot 3 with joint 2 gives
            // 770.
            const int key = slot * 256 + (joint & 0xFF);
            // The previous values are stored just for a joint that was found, so a motor whose
            // joint does not exist yet is tried again next tick. If the torque finds no joint, the
            // speed is not tried.
            bool found = true;
            if (torque != last_torque) {
                found = system.set_motor_max_torque(key, torque);
                if (found && record) record->fields["mPreviousMotorMaxTorque"] = number_text(torque);
            }
            if (found && speed != last_speed) {
                found = system.set_motor_speed(key, speed);
                if (found && record) record->fields["mPreviousMotorSpeed"] = number_text(speed);
            }
            if (log && frame % 60 == 0)
                std::printf("frame %d: motor of entity %d joint %d speed %.2f torque %.1f: %s%c", frame, entity, joint,
                            speed, torque, found ? "set" : "no joint", '\n');
        }
    }
}

// Step 6: a sleeping body far from the view becomes cells when its image fits into empty ones.
void convert_sleeping_bodies(PhysicsState& p, const HostPhysicsInputs& in, const HostPhysicsServices& s) {
    phys::PhysSystem& system = *p.system;
    RigidBodyTable& table = *p.table;
    for (const int body : system.bodies_to_convert(in.planes_x, in.planes_y, kWindowW, kWindowH)) {
        const int target = system.get_conversion(body).conversion_target;
        if (!in.entity_table || body < 0 || body >= *table.count || table.is_free(body)) continue;
        const RigidBodyRecord& r = table.record(body);
        const int sprite = in.entity_table->sprite_index_of(r.owner);
        if (sprite < 0 || target <= 0 || !s.probe_body_cells || !s.write_body_cells) continue;
        const SpriteInstance& image = in.entity_table->sprites[size_t(sprite)];
        const size_t first = size_t(image.stand.offset), count = size_t(image.stand.width) * image.stand.height;
        if (first + count > in.entity_table->atlas.size()) continue;
        // A copy, because pixels the body has lost are zeroed below and the atlas must keep its
        // image.
        std::vector<uint32_t> pixels(in.entity_table->atlas.begin() + long(first),
                                     in.entity_table->atlas.begin() + long(first + count));
        if (const std::set<int>* removed = p.pixel_removals.of(body))
            for (const int i : *removed)
                if (size_t(i) < pixels.size()) pixels[size_t(i)] = 0;
        const phys::BodyState state = system.body_state(body);
        const RigidShapeHeader& shape = table.header(r.shape);
        // The pivot's offset from the centroid, turned with the body below. With pivot (0, 0),
        // centroid (8, 4) and a quarter turn, (-8, -4) becomes (4, -8), which is added to the
        // body's position.
        const double dx = r.pivot_x - shape.centroid_x, dy = r.pivot_y - shape.centroid_y;
        const double c = std::cos(state.angle), sn = std::sin(state.angle);
        BodyImageCells cells;
        cells.pixels = pixels.data();
        cells.width = image.stand.width;
        cells.height = image.stand.height;
        cells.origin_x = r.pivot_x;
        cells.origin_y = r.pivot_y;
        cells.x = state.x + c * dx - sn * dy;
        cells.y = state.y + sn * dx + c * dy;
        cells.angle = state.angle;
        cells.material_a = system.get_conversion(body).material;
        cells.material_b = target;
        // The probe comes before any write, so a body that does not fit stays whole and remains a
        // body.
        if (!s.probe_body_cells(cells)) continue;
        const int written = s.write_body_cells(cells);
        if (in.collision_debug)
            std::printf("frame %d: body %d converts %d cells to %s at (%.0f, %.0f)\n", in.frame, body, written,
                        s.material_name ? s.material_name(target) : "?", cells.x, cells.y);
        // Copied out first, since r refers to a table record that remove_owner may change, and the
        // owner is needed again after it.
        const int owner = r.owner;
        table.remove_owner(owner);
        if (s.free_owner_slot) s.free_owner_slot(owner);
        p.forget_body(body);
    }
}

// An unset switch matches no frame, and a set one fires in that single frame.
bool at_frame(const std::optional<int>& sw, int frame) { return sw && *sw == frame; }

// Step 7: the test hooks on creature slots and fragile props.
void run_test_hooks(PhysicsState& p, const HostPhysicsSwitches& sw, int frame, const BodyOwners& owners) {
    const bool hurt = at_frame(sw.hurt_creatures, frame), kill = at_frame(sw.kill_creatures, frame);
    if (hurt || kill)
        for (uint32_t slot = 1; slot < owners.slot_count && slot < owners.ents.size(); ++slot) {
            EntityState& e = owners.ents[slot];
            if ((e.st.x != 1 && e.st.x != 2) || (e.st.w & ent_flag::freed) != 0) continue;
            if (hurt) {
                e.hp.x *= 0.5f;
                owners.upload(int(slot), ent_offset::hp, &e.hp.x, 4);
            }
            // 100000 thousandths are 100 hp.
            if (kill) owners.add_damage(int(slot), 100000);
        }
    if (!at_frame(sw.hit_props, frame)) return;
    const RigidBodyTable& table = *p.table;
    for (int i = 0; i < *table.count; ++i) {
        const RigidBodyRecord& r = table.record(i);
        // A made-up impact 20 percent over the threshold; apply_impacts takes it up later in the
        // same tick.
        if (!table.is_free(i) && r.speed_threshold > 0) p.system->impulses.push_back({i, 1.2 * r.speed_threshold});
    }
}

// Step 8: with KR_OLDIMPACT the tick's impacts damage fragile owners; the list is emptied either way.
void apply_impacts(PhysicsState& p, bool old_impact, const BodyOwners& owners) {
    std::vector<phys::BodyImpulse>& impacts = p.system->impulses;
    if (old_impact)
        for (const phys::BodyImpulse& hit : impacts) {
            if (hit.slot < 0 || hit.slot >= *p.table->count) continue;
            const RigidBodyRecord& r = p.table->record(hit.slot);
            const double t = r.speed_threshold;
            if (t <= 0 || r.owner < 0 || size_t(r.owner) >= owners.ents.size() || hit.speed_change <= t) continue;
            // With a threshold of 2, a change of 2.125 gives int(0.125 * 750) = 93, enough for the
            // ex8 update, while 2.0625 gives 46 and is plain damage.
            const int d = int((hit.speed_change - t) * 750);
            EntityState& e = owners.ents[size_t(r.owner)];
            if (d >= 90 && e.ex7.y > 0) {
                e.ex8.x = 0;
                e.ex8.y = 0;
                e.ex8.z = float(d);
                owners.upload(r.owner, ent_offset::ex8, &e.ex8, 12);
            }
            owners.add_damage(r.owner, d);
        }
    // Without this the same impacts would be counted again next tick.
    impacts.clear();
}

}  // namespace

// Adds to what the slot has already collected, so several hits in one tick sum up. A slot outside
// the table is ignored.
void BodyOwners::add_damage(int slot, int32_t thousandths) const {
    if (slot < 0 || size_t(slot) >= ents.size()) return;
    EntityState& e = ents[size_t(slot)];
    e.x.x += thousandths;
    upload(slot, ent_offset::x, &e.x.x, 4);
}

void free_owner_slot(GpuSlots& slots, std::vector<int>& free_part_slots, int slot) {
    // Slot 0 is refused as well, so it never enters the free list.
    if (slot < 1 || !is_ent_slot(slot)) return;
    free_entity_gpu_slot(slots, slot);
    int& entity = slots.slot_entities[size_t(slot)];
    // The entity's link is cut just if it still names this slot; an entity that has moved to
    // another slot keeps its new one.
    if (EntityRecord* e = entity != 0 ? slots.world.find_entity(entity) : nullptr; e && e->gpu_slot == slot)
        e->gpu_slot = -1;
    entity = 0;
    free_part_slots.push_back(slot);
}

void run_host_physics(PhysicsState& p, const HostPhysicsSwitches& sw, const HostPhysicsInputs& in,
                      const BodyOwners& owners, const HostPhysicsServices& s) {
    const auto start = std::chrono::steady_clock::now();
    phys::PhysSystem& system = *p.system;
    if (in.world) drive_joint_motors(system, *in.world, in.frame, sw.force_log);
    p.origin_x = in.planes_x;
    p.origin_y = in.planes_y;
    // The last argument is a second plane of the same size, stored right after the first 1024 x
    // 576 values.
    system.step(in.planes, in.planes_x, in.planes_y, kWindowW, kWindowH, in.planes + size_t(kWindowW) * kWindowH);
    if (in.pose_history && s.record_poses) s.record_poses(in.frame);
    if (sw.physics_profile) {
        int fixtures = 0;
        for (const auto& f : system.world().fixtures) fixtures += f.alive ? 1 : 0;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("physics step %d: %.2f ms, %d fixtures%c", in.frame, ms, fixtures, '\n');
    }
    // Must follow the step and precede the conversion, which reads body records from the table.
    p.table->pull_poses();
    convert_sleeping_bodies(p, in, s);
    run_test_hooks(p, sw, in.frame, owners);
    apply_impacts(p, sw.old_impact, owners);
}

}  // namespace kr
