/*
 * Converts changed component values into the units and layout of GPU entity records.
 * sync_component_value_to_gpu routes a (component, field) pair to one handler; the handler reads
 * the entity's first component of that type, writes the host copy in s.ents and queues the same
 * bytes with upload_host_ent. The offset and size of each upload must therefore match the fields
 * just written. A new position and the settled hover phase go out through gpu_write_ent alone. The
 * other hooks turn enabled states into flag bits or light visibility, and resolve_ranged_attack
 * edits a record without uploading it.
 */
#include "behaviours/gpu_mirror.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/field_readers.h"
#include "entities/gpu_entity_table.h"

namespace kr {

namespace {

// Null stands for both a missing type and an emptied list, so a non-null result can be read with
// front().
const std::vector<int>* components_of(const EntityRecord& e, const std::string& type) {
    auto it = e.components_by_type.find(type);
    return it == e.components_by_type.end() || it->second.empty() ? nullptr : &it->second;
}

// The entity's first component of the type, enabled or not.
const ComponentRecord* first_component(EntityRuntime& world, const EntityRecord& e, const std::string& type) {
    const std::vector<int>* list = components_of(e, type);
    return list ? world.find_component(list->front()) : nullptr;
}

// An empty list gives false.
bool any_enabled(EntityRuntime& world, const std::vector<int>& components) {
    return std::any_of(components.begin(), components.end(), [&](int id) { return world.is_component_enabled(id); });
}

// Slot 0 is the player's record, so the range starts at 1; live_slots itself is already outside.
bool slot_after_player(const GpuSlots& s, int slot) { return slot >= 1 && slot < int(s.live_slots); }

// Both axes are rewritten whichever one changed. The 8 bytes start at a.z, which leaves the
// position in a.x and a.y alone. A velocity of 120 per second is stored as 2 per tick.
void sync_velocity(GpuSlots& s, const EntityRecord& e) {
    const ComponentRecord* c = first_component(s.world, e, "VelocityComponent");
    EntityState& r = s.ents[size_t(e.gpu_slot)];
    r.a.z = component_float_or(c, "mVelocity.x", 0.0f) / 60.0f;
    r.a.w = component_float_or(c, "mVelocity.y", 0.0f) / 60.0f;
    upload_host_ent(s, e.gpu_slot, ent_offset::a + ent_offset::lz, 8);
}

// Flight time goes from seconds to ticks, so the default 3 becomes 180, while the recharge speed
// is stored unscaled. In creature records the same two ex2 floats hold projectile speed and
// gravity, so this must only run for the player in slot 0.
void sync_player_flight(GpuSlots& s, const EntityRecord& e) {
    const ComponentRecord* c = first_component(s.world, e, "CharacterDataComponent");
    EntityState& r = s.ents[0];
    r.ex2.x = component_float_or(c, "fly_time_max", 3.0f) * 60.0f;
    r.ex2.y = component_float_or(c, "fly_recharge_spd", 0.4f);
    upload_host_ent(s, 0, ent_offset::ex2, 8);
}

// Any changed field rewrites the whole movement block, because the run speed depends on two fields
// at once.
void sync_platforming(GpuSlots& s, const EntityRecord& e) {
    const ComponentRecord* c = first_component(s.world, e, "CharacterPlatformingComponent");
    const int slot = e.gpu_slot;
    EntityState& r = s.ents[size_t(slot)];
    const float run = component_float_or(c, "run_velocity", 28.0f);
    const float max_x = std::abs(component_float_or(c, "velocity_max_x", 50.0f));
    // The run speed may not exceed the horizontal limit: run_velocity 80 with velocity_max_x -50
    // gives 50/60 in both mv.x and mv.y.
    r.mv.x = std::min(max_x, run) / 60.0f;
    r.mv.y = max_x / 60.0f;
    r.mv.z = component_float_or(c, "jump_velocity_y", -125.0f) / 60.0f;
    // Acceleration is per second squared, hence two divisions by 60: 600 becomes about 0.167 per
    // tick squared.
    r.mv.w = component_float_or(c, "pixel_gravity", 600.0f) / 3600.0f;
    r.hp.z = component_float_or(c, "velocity_max_y", 350.0f) / 60.0f;
    // The swim values fall back to what the record already holds, not to a fixed default.
    r.ex5.x = component_float_or(c, "swim_idle_buoyancy_coeff", r.ex5.x);
    r.ex5.y = component_float_or(c, "swim_up_buoyancy_coeff", r.ex5.y);
    r.ex5.z = component_float_or(c, "swim_drag", r.ex5.z);
    r.ex5.w = component_float_or(c, "swim_extra_horizontal_drag", r.ex5.w);
    r.ex6.x = component_float_or(c, "swim_down_buoyancy_coeff", r.ex6.x);
    upload_host_ent(s, slot, ent_offset::mv, 16);
    upload_host_ent(s, slot, ent_offset::ex5, 16);
    upload_host_ent(s, slot, ent_offset::ex6 + ent_offset::lx, 4);
    // Only hp.z is sent; uploading all of hp would also overwrite the hit points the GPU holds in
    // hp.x.
    upload_host_ent(s, slot, ent_offset::hp + ent_offset::lz, 4);
    if (s.reset_speed_state) s.reset_speed_state(slot);
}

// Every early return leaves the record with its former projectile.
void sync_ranged_attack_file(GpuSlots& s, const EntityRecord& e) {
    if (!s.new_ranged_shot) return;
    const ComponentRecord* ai = first_component(s.world, e, "AnimalAIComponent");
    if (!ai) return;
    auto it = ai->fields.find("attack_ranged_entity_file");
    if (it == ai->fields.end() || it->second.empty()) return;
    const std::string file = it->second;  // the service may change the entity world
    const std::optional<RangedShot> shot = s.new_ranged_shot(file);
    if (!shot) return;
    EntityState& r = s.ents[size_t(e.gpu_slot)];
    r.rg.x = shot->type;
    r.ex2.x = shot->speed;
    r.ex2.y = shot->gravity;
    upload_host_ent(s, e.gpu_slot, ent_offset::rg + ent_offset::lx, 4);
    upload_host_ent(s, e.gpu_slot, ent_offset::ex2, 8);
    if (entity_switches().script_log) std::printf("entity %d now shoots %s%c", e.id, file.c_str(), '\n');
}

// Acts on walkers and flyers only; records of other kinds keep their values.
void sync_damage_model(GpuSlots& s, const EntityRecord& e, const std::string& field) {
    const int slot = e.gpu_slot;
    EntityState& r = s.ents[size_t(slot)];
    if (r.st.x != int32_t(EntityKind::walker) && r.st.x != int32_t(EntityKind::flyer)) return;
    const ComponentRecord* c = first_component(s.world, e, "DamageModelComponent");
    if (field == "hp") {
        r.hp.x = component_float_or(c, "hp", r.hp.x);
        // slot_hp is a second host copy of the hit points and has to change together with hp.x.
        s.slot_hp[size_t(slot)] = r.hp.x;
        upload_host_ent(s, slot, ent_offset::hp + ent_offset::lx, 4);
    } else {
        // x.w holds the maximum in whole thousandths. Rounding matters: 0.29 as a float times 1000
        // is slightly under 290 and would truncate to 289. The fallback divides by 1000 so that a
        // missing value converts back to the same integer.
        const float max_hp = component_float_or(c, "max_hp", float(r.x.w) / 1000.0f);
        r.x.w = int32_t(std::lround(double(max_hp) * 1000.0));
        upload_host_ent(s, slot, ent_offset::x + ent_offset::lw, 4);
    }
}

}  // namespace

// The first branch that accepts the pair ends the call, and a pair without a branch has no effect.
void sync_component_value_to_gpu(GpuSlots& s, int entity, const std::string& component, const std::string& field) {
    if (component == "VariableStorageComponent" || field.starts_with("_kr_")) return;
    // A true result means the callback has claimed the pair, so nothing below may write it again.
    if (s.sync_twin_field && s.sync_twin_field(entity, component, field)) return;
    if (component == "SpriteComponent" && (field == "image_file" || field == "offset_x" || field == "offset_y")) {
        if (s.refresh_entity_sprites) s.refresh_entity_sprites(entity, true);
        return;
    }
    // The record may be null from here on; the next branches test it themselves before the common
    // check further down.
    const EntityRecord* e = s.world.find_entity(entity);
    if (component == "VelocityComponent" && (field == "mVelocity.x" || field == "mVelocity.y") && e &&
        slot_after_player(s, e->gpu_slot)) {
        sync_velocity(s, *e);
        return;
    }
    if (component == "CharacterDataComponent" && (field == "fly_time_max" || field == "fly_recharge_spd") && e &&
        entity == s.world.player && e->gpu_slot == 0) {
        sync_player_flight(s, *e);
        return;
    }
    if (component == "CharacterPlatformingComponent") {
        // Only the player may write slot 0; any other entity has to be at slot 1 or above, so it
        // cannot overwrite the player's movement values.
        const int first = entity == s.world.player ? 0 : 1;
        if (e && e->gpu_slot >= first && e->gpu_slot < int(s.live_slots)) sync_platforming(s, *e);
        return;
    }
    if (!e) return;
    if (slot_after_player(s, e->gpu_slot)) {
        if (component == "AnimalAIComponent" && field == "attack_ranged_entity_file") {
            sync_ranged_attack_file(s, *e);
            return;
        }
        if (component == "DamageModelComponent" && (field == "hp" || field == "max_hp")) {
            sync_damage_model(s, *e, field);
            return;
        }
    }
    // Any Transform field resends the full position, and the player's slot is not excluded as it
    // is in the branches above.
    if (component == "Transform" && is_ent_slot(e->gpu_slot)) {
        // The kernels take the new place with zero velocity; the host copy follows with the next read-back.
        const float a[4] = {float(e->x), float(e->y), 0.0f, 0.0f};
        gpu_write_ent(s.upload, *s.upload.g, uint32_t(e->gpu_slot), ent_offset::a, a, sizeof a);
    }
}

void sync_simple_physics_to_gpu(GpuSlots& s, int entity) {
    const EntityRecord* e = s.world.find_entity(entity);
    if (!e || e->gpu_slot < 1 || !is_ent_slot(e->gpu_slot)) return;
    EntityState& r = s.ents[size_t(e->gpu_slot)];
    // The hovering bit makes this a one-time change: once it is cleared, later enable events stop
    // here.
    if ((r.st.w & ent_flag::hovering) == 0) return;
    const std::vector<int>* physics = components_of(*e, "SimplePhysicsComponent");
    if (!physics || !any_enabled(s.world, *physics)) return;
    // The upload sends the whole flag word, so both bits are cleared in the host copy first.
    r.st.w &= ~(ent_flag::not_self_moving | ent_flag::hovering);
    upload_host_ent(s, e->gpu_slot, ent_offset::st + ent_offset::lw, 4);
    // The hover animation's phase ends on the GPU only; the next read-back brings it into the host copy.
    const float settled = 1.0f;
    gpu_write_ent(s.upload, *s.upload.g, uint32_t(e->gpu_slot), ent_offset::ex7 + ent_offset::lx, &settled, 4);
}

void sync_sprite_visibility_to_gpu(GpuSlots& s, int entity) {
    if (!s.world.is_alive(entity)) return;
    const EntityRecord* e = s.world.find_entity(entity);
    if (e->gpu_slot < 1 || !is_ent_slot(e->gpu_slot)) return;
    const std::vector<int>* sprites = components_of(*e, "SpriteComponent");
    // An entity without any SpriteComponent keeps its flags; only one whose sprites are all
    // disabled gets hidden.
    if (!sprites) return;
    EntityState& r = s.ents[size_t(e->gpu_slot)];
    // Creatures and other records are hidden by different bits of the same word, so the kind has
    // to be read before choosing.
    const int32_t bit = is_creature(r) ? ent_flag::hidden_creature : ent_flag::freed;
    if (any_enabled(s.world, *sprites))
        r.st.w &= ~bit;
    else
        r.st.w |= bit;
    upload_host_ent(s, e->gpu_slot, ent_offset::st + ent_offset::lw, 4);
}

void sync_light_visibility(GpuSlots& s, int entity) {
    if (!s.world.is_alive(entity)) return;
    const EntityRecord* e = s.world.find_entity(entity);
    if (!is_ent_slot(e->gpu_slot)) return;
    const std::vector<int>* lights = components_of(*e, "LightComponent");
    // Unlike sprites, having no LightComponent at all counts as dark.
    const bool shown = lights && any_enabled(s.world, *lights);
    // One slot can own several lights, so the loop does not stop at the first match.
    for (EntityLight& light : s.table.lights)
        if (light.slot == e->gpu_slot) light.shown = shown;
}

// rg.x changes its meaning here from list index to projectile type, so a record must be resolved
// once only; a second call would take the type for an index.
void resolve_ranged_attack(GpuSlots& s, RangedShotCache& cache, EntityState& record) {
    if (record.rg.x < 0) return;
    // With three projectiles in the list, index 2 is looked up and index 3 becomes -1.
    if (size_t(record.rg.x) >= s.table.creature_projectiles.size()) {
        record.rg.x = -1;
        return;
    }
    const std::string file = s.table.creature_projectiles[size_t(record.rg.x)].file;
    auto it = cache.find(file);
    if (it == cache.end()) {
        if (!s.new_ranged_shot) return;
        const std::optional<RangedShot> shot = s.new_ranged_shot(file);
        // A failed shot is not cached, so the next record naming the same file asks again.
        if (!shot) return;
        it = cache.emplace(file, *shot).first;
    }
    record.rg.x = it->second.type;
    record.ex2.x = it->second.speed;
    record.ex2.y = it->second.gravity;
}

}  // namespace kr
