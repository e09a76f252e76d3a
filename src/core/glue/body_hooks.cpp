/*
 * Joins the scripts' body functions, the runtime's pushes and forces on entities, and the deaths
 * of creatures to the rigid body table and the physics system. Calls that name a body turn its id
 * into a record index through record_of_id; calls that name an entity go through its GPU slot. The
 * body hooks look at the table and the system when they are called, so they can be attached before
 * either exists. The death hook differs: it needs the GPU slots at attachment.
 */
#include "core/glue/body_hooks.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/sounds/entity_sounds.h"
#include "behaviours/entity_slot_uploads.h"
#include "behaviours/item_pick_up_rules.h"
#include "bodies/body_queries.h"
#include "bodies/entity_death.h"
#include "bodies/host_physics_switches.h"
#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "entities/entity_runtime.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "physics/phys_system.h"
#include "physics/physics_switches.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr double kAabbHalf = 8;  // a body's box in the scripts' eyes, whatever its size
constexpr double kCellsPerUnit = 10;
constexpr int kScriptJointKind = 1;

// The record of a script's body id, -1 when the id names no live record.
int record_of_id(const PhysicsState& p, int id) {
    // With three records, ids 1 to 3 stand for records 0 to 2. The range is tested before is_free,
    // which is thus never asked about an index outside the table.
    if (!p.table || !p.table->count || id < 1 || id > *p.table->count || p.table->is_free(id - 1)) return -1;
    return id - 1;
}

// The entity's GPU slot: 0 for the player, -1 without a record or slot.
int slot_of_entity(EntityRuntime& world, int entity) {
    // Entity 0 is never taken for the player, even while world.player is itself 0.
    if (entity != 0 && entity == world.player) return 0;
    const EntityRecord* r = world.find_entity(entity);
    return r ? r->gpu_slot : -1;
}

// A body belongs to the entity when its slot owns it or when origin_plus_one names the slot. That
// field is a float shifted by one, so slot 4 matches 5.0. The ids come out in table order, and the
// list is empty for an entity without a slot.
std::vector<int> body_ids_of_entity(const PhysicsState& p, EntityRuntime& world, int entity) {
    std::vector<int> ids;
    const int slot = slot_of_entity(world, entity);
    if (slot < 0 || !p.table || !p.table->count) return ids;
    for (int i = 0; i < *p.table->count; ++i) {
        const RigidBodyRecord& r = p.table->record(i);
        if (!p.table->is_free(i) && (r.owner == slot || r.origin_plus_one == float(slot + 1))) ids.push_back(i + 1);
    }
    return ids;
}

void attach_body_id_hooks(PhysicsState& physics, EntityRuntime& world) {
    EntityHostHooks& h = world.hooks;
    PhysicsState* p = &physics;
    EntityRuntime* w = &world;
    h.body_ids_of_entity = [p, w](int entity) { return body_ids_of_entity(*p, *w, entity); };
    h.body_ids_in_box = [p](double x0, double y0, double x1, double y1, bool) {
        std::vector<int> ids;
        if (!p->table || !p->table->count) return ids;
        for (int i = 0; i < *p->table->count; ++i) {
            const RigidBodyRecord& r = p->table->record(i);
            // Only the record's position is tested, borders included; the size of the body and the
            // hook's last argument play no part.
            if (!p->table->is_free(i) && x0 <= r.x && r.x <= x1 && y0 <= r.y && r.y <= y1) ids.push_back(i + 1);
        }
        return ids;
    };
    h.body_transform = [p](int id, double* out) {
        const int b = record_of_id(*p, id);
        phys::BodyTransform t;
        if (b < 0 || !p->system || !p->system->get_body_transform(b, t)) return false;
        // The caller's array must hold six doubles in this order; on failure it is left untouched.
        const double values[] = {t.x, t.y, t.angle, t.vx, t.vy, t.omega};
        for (int i = 0; i < 6; ++i) out[i] = values[i];
        return true;
    };
    h.set_body_transform = [p](int id, const double* values, int count) {
        const int b = record_of_id(*p, id);
        if (b < 0 || !p->system) return;
        // At most six values are read and the rest stay zero. The count goes along with them:
        // three values give x, y and angle, followed by zeros and a count of 3.
        double v[6] = {};
        for (int i = 0; i < count && i < 6; ++i) v[i] = values[i];
        p->system->set_body_transform(b, {v[0], v[1], v[2], v[3], v[4], v[5]}, count);
    };
    h.body_apply_force = [p](int id, double fx, double fy, double x, double y, bool with_torque, bool impulse) {
        const int b = record_of_id(*p, id);
        if (b < 0 || !p->system) return;
        // An impulse is handed over whole, with its point and the torque flag. A force is split
        // instead into a plain force and, if wanted, a torque worked out here.
        if (impulse) {
            p->system->apply_linear_impulse(b, fx, fy, x, y, with_torque);
            return;
        }
        p->system->add_force(b, fx, fy);
        phys::BodyTransform t;
        // The torque is the lever arm crossed with the force. The point comes in cells and the
        // transform in physics units, hence the division by 10: a point at x 250 on a body at x 24
        // has an arm of 1, so a force of fx 0 and fy 3 gives a torque of 3.
        if (with_torque && p->system->get_body_transform(b, t))
            p->system->apply_torque(b, (x / kCellsPerUnit - t.x) * fy - (y / kCellsPerUnit - t.y) * fx);
    };
    h.body_apply_torque = [p](int id, double torque) {
        const int b = record_of_id(*p, id);
        if (b >= 0 && p->system) p->system->apply_torque(b, torque);
    };
    h.body_damping = [p](int id, double& linear, double& angular) {
        const int b = record_of_id(*p, id);
        return b >= 0 && p->system && p->system->get_damping(b, linear, angular);
    };
    h.set_body_damping = [p](int id, double linear, double angular, bool has_angular) {
        const int b = record_of_id(*p, id);
        if (b >= 0 && p->system) p->system->set_damping(b, linear, angular, has_angular);
    };
    h.body_gravity_scale = [p](int id, double& scale) {
        const int b = record_of_id(*p, id);
        return b >= 0 && p->system && p->system->get_gravity_scale(b, scale);
    };
    h.set_body_gravity_scale = [p](int id, double scale) {
        const int b = record_of_id(*p, id);
        if (b >= 0 && p->system) p->system->set_gravity_scale(b, scale);
    };
    h.body_aabb = [p](int id, double* out) {
        const int b = record_of_id(*p, id);
        if (b < 0) return false;
        const RigidBodyRecord& r = p->table->record(b);
        // A record at x 100 gives a box from 92 to 108.
        out[0] = r.x - kAabbHalf;
        out[1] = r.y - kAabbHalf;
        out[2] = r.x + kAabbHalf;
        out[3] = r.y + kAabbHalf;
        return true;
    };
    h.set_physics_static = [p, w](int entity, bool is_static) {
        if (!p->system) return;
        // These ids were just made from live records, so taking off one gives the index without
        // another test.
        for (const int id : body_ids_of_entity(*p, *w, entity)) p->system->set_static(id - 1, is_static);
    };
    h.add_physics_joint = [p](int, int id_a, int id_b, double x, double y, const std::string&) {
        const int a = record_of_id(*p, id_a), b = record_of_id(*p, id_b);
        // Both ends must be live bodies. The result only tells success, 1 or 0, and is no handle
        // to the joint; the entity and the joint's name are ignored.
        if (a < 0 || b < 0 || !p->system) return 0;
        return p->system->add_joint(a, b, x, y, 0.0, kScriptJointKind, -1) ? 1 : 0;
    };
}

void attach_runtime_body_hooks(PhysicsState& physics, EntityWorldState& entities, EntityRuntime& world) {
    RuntimeCallbacks& c = world.callbacks;
    PhysicsState* p = &physics;
    EntityWorldState* ent = &entities;
    EntityRuntime* w = &world;
    c.bodies_in_box = [p, ent](double x0, double y0, double x1, double y1) {
        // Without a body table the scripts get an empty list.
        if (!p->table) return std::vector<IEntityWorld::BodyInfo>{};
        return bodies_in_rect(*p->table, ent->slot_entities, p->body_solid_pixels, ent->slots, x0, y0, x1, y1);
    };
    c.push_entity_bodies = [p, w](int entity, double fx, double fy) {
        const EntityRecord* r = w->find_entity(entity);
        if (r && p->table) push_entity_bodies(*p->table, p->body_solid_pixels, r->gpu_slot, fx, fy);
    };
    c.apply_force = [p, w](int entity, double fx, double fy) {
        const EntityRecord* r = w->find_entity(entity);
        if (!r || r->gpu_slot < 0 || !p->table || !p->system) return;
        for (int i = 0; i < *p->table->count; ++i) {
            // Only the owner counts here, not origin_plus_one as in body_ids_of_entity. The force
            // goes to the first live body the slot owns, and the return below ends the search, so
            // an entity with several bodies gets it once.
            if (p->table->is_free(i) || p->table->record(i).owner != r->gpu_slot) continue;
            p->system->add_force(i, fx, fy);
            // The log is held to frames divisible by 60, as a script may push in every frame.
            if (host_physics_switches().force_log && w->frame_number() % 60 == 0)
                std::printf("frame %d: PhysicsApplyForce (%.1f, %.1f) on entity %d body %d mass %.2f%c",
                            w->frame_number(), fx, fy, entity, i, p->system->body_mass(i), '\n');
            return;
        }
    };
    c.refresh_body_slot = [ent, w](int entity) {
        const EntityRecord* r = w->find_entity(entity);
        // The refresh gives up the entity's GPU slot; nothing is rewritten in place.
        if (r && ent->gpu_slots) free_entity_gpu_slot(*ent->gpu_slots, r->gpu_slot);
    };
    ent->upload_body_image = [ent](int slot) {
        if (ent->gpu_slots) upload_body_image(*ent->gpu_slots, ent->uploads, slot);
    };
}

}  // namespace

void attach_body_hooks(PhysicsState& physics, EntityWorldState& entities, EntityRuntime& world) {
    attach_body_id_hooks(physics, world);
    attach_runtime_body_hooks(physics, entities, world);
}

void attach_death_hooks(PhysicsState& physics, EntityWorldState& entities, const MaterialTable& materials,
                        const Wak& wak, const EntitySoundContext* sounds) {
    if (!entities.gpu_slots) return;
    GpuSlots& slots = *entities.gpu_slots;
    const PhysicsSwitches& sw = physics_switches();
    // The death state is shared with the callback set at the end and lives as long as that does.
    // It takes the address of wak, which therefore has to outlive it.
    auto death = std::make_shared<EntityDeath>(
        EntityDeath{{slots, entities.uploads, physics, materials, &wak, entities.rng, sw.no_joint_break, {}},
                    entities.gore,
                    sw.blood_log,
                    {}});
    death->corpses.write_body_pixels = [&slots](int body, const std::vector<uint32_t>& words) {
        // The write has the size of a full block whatever the length of words, so the caller must
        // supply at least that much. The index is widened to 64 bits before the multiplication so
        // that a high body number cannot overflow the offset.
        gpu_write(slots.upload, slots.upload.g->work41, uint64_t(body) * kBodyPixelBlockBytes, words.data(),
                  kBodyPixelBlockBytes);
    };
    EntityDeathServices& s = death->services;
    // Without sounds the service stays unset and deaths are silent.
    if (sounds)
        s.play_entity_audio_event = [sounds](int entity, const std::string& event) {
            play_entity_audio_event(*sounds, entity, event);
        };
    // Creatures keep no AI state until the creature AI has one; their held items go with the AI state.
    if (ItemRules* rules = entities.item_rules.get())
        s.drop_held_item = [rules](int entity, float x, float y) { npc_drop_held_item(*rules, entity, x, y); };
    entities.handle_entity_death = [death](int slot) { handle_entity_death(*death, slot); };
}

}  // namespace kr
