/*
 * Finishes what died in the last frame and sets off the explosions that go with it. run_deaths
 * first lets damaged props roll for an explosion, then handles dead creatures, fires the queued
 * collision explosions, logs leaks and ends the dead props. The explodes flag in DeathState links
 * the first step to the last: once it is set, death_explosion skips its own chance roll. The kill
 * marks of each slot keep a death from being handled twice, and the services in the context are
 * optional, so a call is made only where one is set.
 */
#include "behaviours/deaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "behaviours/liquid_stain.h"
#include "behaviours/slot_damage.h"
#include "behaviours/status_effects.h"
#include "data/material_table.h"
#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/material_inventory.h"
#include "entities/stain_word.h"
#include "lua/random_unit.h"
#include "spells/component_projectiles.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

constexpr int32_t kExplodeDamage = 100000;  // 100 hp in thousandths: enough to kill a prop on the GPU
constexpr int kAttackerAge = 30;
constexpr int kLeakLogEvery = 15;
constexpr int kRecentBlastTicks = 4;
constexpr double kMaxSpilledParticles = 1000;

bool dead(const EntityState& e) { return (e.st.w & ent_flag::freed) != 0; }
bool destructible(const EntityState& e) { return e.hp.x <= kIndestructibleHp; }
bool is_prop(const EntityState& e) { return e.st.x == int32_t(EntityKind::body); }

int first_component(EntityRuntime& world, int entity, const char* type) {
    const std::vector<int> found = world.get_components(entity, type, "", true);
    return found.empty() ? 0 : found.front();
}

// Missing or empty text gives the default, but text that is not a number gives 0, as atof does.
double number_field(EntityRuntime& world, int component, const std::string& name, double def) {
    const std::string text = world.component_text_or(component, name, "");
    return text.empty() ? def : std::atof(text.c_str());
}

// 1. A prop whose damage makes it explode gets enough pending damage to die on the GPU.
void watch_prop_damage(DeathContext& c, int slot) {
    GpuSlots& s = c.slots;
    EntityState& e = s.ents[size_t(slot)];
    DeathState::PropWatch& w = c.state.props[size_t(slot)];
    const int entity = s.slot_entities[size_t(slot)];
    // Only the hp baseline is dropped here. The explodes flag has to outlive the prop, because
    // death_explosion reads it after the record is marked dead.
    if (!is_prop(e) || !destructible(e) || dead(e) || entity == 0) {
        w.hp = -1;
        return;
    }
    // A new owner of the slot must not inherit the old one's baseline or explodes flag.
    if (entity != w.entity) w = {entity, -1, false};
    // -1 means no baseline yet, so the first tick only records the hit points and cannot see a
    // drop.
    if (w.hp < 0) w.hp = e.hp.x;
    if (!(e.hp.x < w.hp - 1e-6f)) return;
    if (c.logs.props)
        std::printf("frame %d: prop %s hp %.3f -> %.3f%c", s.frame, s.world.get_filename(entity).c_str(), w.hp, e.hp.x,
                    '\n');
    // Moved on before the chance is rolled, so each drop gets one roll at most.
    w.hp = e.hp.x;
    const int explode = first_component(s.world, entity, "ExplodeOnDamageComponent");
    if (w.explodes || explode == 0) return;
    const double chance = number_field(s.world, explode, "explode_on_damage_percent", 0);
    // The field is a fraction despite its name: at 0.3, draws up to 0.3 explode, and 0 or less
    // never does.
    if (!(chance > 0) || random_unit(c.rng) > chance) return;
    w.explodes = true;
    // Added to what is already pending, so other damage waiting in the record is kept. Only these
    // 4 bytes are uploaded, which leaves the rest of the GPU record as it is.
    e.x.x += kExplodeDamage;
    upload_host_ent(s, slot, ent_offset::x + ent_offset::lx, 4);
}

// 2. A creature the kernels marked dead, once.
void handle_creature_death(DeathContext& c, int slot) {
    GpuSlots& s = c.slots;
    const EntityState& e = s.ents[size_t(slot)];
    if ((e.st.x != int32_t(EntityKind::walker) && e.st.x != int32_t(EntityKind::flyer)) || !dead(e)) return;
    // A slot freed for its entity's new record has no entity left and saw no death.
    if (s.slot_entities[size_t(slot)] == 0) return;
    uint8_t& handled = s.kill_marks[0][size_t(slot)];
    if (handled) return;
    // Set before the handler runs, so a later pass does not count the same death again. Row 0 of
    // the marks is for creatures, row 1 for props.
    handled = 1;
    if (c.run_stats) (*c.run_stats)["enemies_killed"] += 1;
    if (c.services.handle_entity_death) c.services.handle_entity_death(slot);
}

// An explosion without projectile kinds: its animation, damage, hole and the cells it leaves.
void explode_in_place(DeathContext& c, double x, double y, double radius, double damage, double knockback,
                      double durability) {
    // The fallback used when no component projectile service is set. Each of the three services
    // may be missing on its own, and the rest still run.
    const DeathServices& d = c.services;
    if (d.explosion_animation) d.explosion_animation(x, y, radius);
    if (d.explosion_damage_in_radius) d.explosion_damage_in_radius(x, y, radius, damage, knockback);
    if (d.dig_explosion) d.dig_explosion(x, y, radius, durability);
}

// 3. The explosions the rigid-body contacts queued last tick.
void fire_collision_explosions(DeathContext& c) {
    if (!c.collision_explosions) return;
    for (const CollisionExplosion& boom : *c.collision_explosions) {
        if (c.services.spawn_component_projectile) {
            FieldMap fields;
            add_config_explosion_fields(boom.fields, fields);
            char radius[64];
            std::snprintf(radius, sizeof radius, "%f", boom.radius);
            // Written after the config fields are copied, so the radius queued with the contact
            // wins over a configured one.
            fields["explosion_radius"] = radius;
            c.services.spawn_component_projectile(fields, boom.x, boom.y, 0);
        } else {
            // Without the projectile service a missing damage field counts as 0 and a missing
            // knockback as 1; the durability is fixed at 10.
            explode_in_place(c, boom.x, boom.y, boom.radius, field_number_or(boom.fields, "config_explosion.damage", 0),
                             field_number_or(boom.fields, "config_explosion.knockback_force", 1), 10);
        }
        if (c.logs.automated)
            std::printf("collision explosion at (%.0f,%.0f) r=%.1f%c", boom.x, boom.y, boom.radius, '\n');
    }
    // Emptied once all have fired, or the same explosions would go off again next tick.
    c.collision_explosions->clear();
}

// 4. The props that leak, every 15th tick.
void log_leaks(DeathContext& c) {
    GpuSlots& s = c.slots;
    if (!c.logs.leaks || s.frame % kLeakLogEvery != 0) return;
    for (int slot = 1; slot < int(s.live_slots); ++slot) {
        const EntityState& e = s.ents[size_t(slot)];
        if (!is_prop(e) || !(e.ex2.y > 0.5f)) continue;
        std::printf("frame %d: slot %d leaks (mode %.0f): reserve %.1f, hit offset (%.2f, %.2f)%c", s.frame, slot,
                    e.ex2.y, e.ex7.y, double(e.ex8.x) * 0.001, double(e.ex8.y) * 0.001, '\n');
    }
}

// The attacker as damage_slot stamps it: slot + 1 of the attacker's slot, 1 for the player, 0 for none.
int source_word_of(const GpuSlots& s, int attacker) {
    // The player is tested first and gets 1 without a search; an attacker in slot 7 gives 8. An
    // attacker that no longer has a live slot gives 0, the same as none.
    if (attacker == 0) return 0;
    if (attacker == s.world.player) return 1;
    for (int slot = 0; slot < int(s.live_slots); ++slot)
        if (s.slot_entities[size_t(slot)] == attacker) return slot + 1;
    return 0;
}

// Whether a hole of the last ticks covers the prop, so that its blast leaves no cells.
bool in_fresh_crater(const DeathContext& c, const EntityState& e, double radius) {
    for (const ExplosionRecord& blast : c.recent_explosions) {
        if (c.slots.frame - blast.tick > kRecentBlastTicks) continue;
        if (c.logs.props)
            std::printf("frame %d: blast of frame %d at (%.0f, %.0f) r %.1f hole %d, prop at (%.0f, %.0f) r %.0f%c",
                        c.slots.frame, blast.tick, blast.x, blast.y, blast.radius, int(blast.hole), e.a.x, e.a.y,
                        radius, '\n');
        // The hole must contain the prop's whole blast circle: a hole of radius 30 whose centre is
        // 8 cells away covers a blast of radius 20 (28 in all), but not from 12 cells away (32).
        if (blast.hole && blast.radius >= std::hypot(e.a.x - blast.x, e.a.y - blast.y) + radius) return true;
    }
    return false;
}

// Explodes at once if the prop was already flagged by damage or by mark_prop_explodes; otherwise
// explode_on_death_percent decides. With the projectile service the component's own fields travel
// along, and the values read here serve the crater test, the log and the fallback.
void death_explosion(DeathContext& c, int slot, int entity, int attacker) {
    GpuSlots& s = c.slots;
    EntityRuntime& world = s.world;
    const EntityState& e = s.ents[size_t(slot)];
    const int explode = first_component(world, entity, "ExplodeOnDamageComponent");
    if (explode == 0) return;
    if (!c.state.props[size_t(slot)].explodes) {
        const double chance = number_field(world, explode, "explode_on_death_percent", 0);
        if (!(chance > 0) || random_unit(c.rng) > chance) return;
    }
    const double radius = number_field(world, explode, "config_explosion.explosion_radius", 20);
    const double damage = number_field(world, explode, "config_explosion.damage", 1);
    // Here the field is a true percentage: 50 becomes 0.5. Only the fallback path uses it.
    const double probability = number_field(world, explode, "config_explosion.create_cell_probability", 0) / 100;
    const std::string material = world.component_text_or(explode, "config_explosion.create_cell_material", "fire");
    if (c.logs.automated)
        std::printf("prop %s explodes at (%.0f,%.0f) r=%.0f dmg=%.1f\n", world.get_filename(entity).c_str(), e.a.x,
                    e.a.y, radius, damage);
    if (c.services.spawn_component_projectile) {
        FieldMap fields;
        if (const ComponentRecord* rec = world.find_component(explode)) add_config_explosion_fields(rec->fields, fields);
        // Must follow the copy of the fields, which would otherwise put the configured probability
        // back.
        if (in_fresh_crater(c, e, radius)) fields["create_cell_probability"] = "0";
        c.services.spawn_component_projectile(fields, e.a.x, e.a.y, attacker);
        return;
    }
    explode_in_place(c, e.a.x, e.a.y, radius, damage,
                     number_field(world, explode, "config_explosion.knockback_force", 1),
                     number_field(world, explode, "config_explosion.max_durability_to_destroy", 10));
    if (probability > 0 && !material.empty() && c.services.splash_material)
        c.services.splash_material(e.a.x, e.a.y, radius, material, probability);
}

// The area relative to the prop that particles start from; the defaults, 4 by 4 cells around its
// position, apply when its file has no HitboxComponent.
struct SpillBox {
    double x0 = -2, x1 = 2, y0 = -2, y1 = 2;
};

SpillBox spill_box(EntityRuntime& world, const std::string& file) {
    SpillBox b;
    const EntityDef* def = world.defs.get(file);
    const ComponentDef* box = def ? def->first_component("HitboxComponent") : nullptr;
    if (!box) return b;
    b.x0 = field_number_or(box->attrs, "aabb_min_x", -2);
    b.x1 = field_number_or(box->attrs, "aabb_max_x", 2);
    b.y0 = field_number_or(box->attrs, "aabb_min_y", -2);
    b.y1 = field_number_or(box->attrs, "aabb_max_y", 2);
    return b;
}

// Starts each particle at a random point of the box and sends it away from the box centre at the
// given speed, with a jitter of up to 0.15 of that speed per axis.
void throw_particles(DeathContext& c, const EntityState& e, const SpillBox& box, double speed, const MaterialDef& m,
                     double units) {
    if (!c.services.push_particle) return;
    const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
    const uint32_t colour = (m.graphics_color != 0 ? m.graphics_color : m.wang_color) & 0xffffff;
    // The fraction is cut off, so 2.7 units throw 2 particles and 0.5 throws none. Amounts above
    // 1000 are capped.
    const int count = int(std::min(kMaxSpilledParticles, units));
    for (int i = 0; i < count; ++i) {
        const double px = box.x0 + random_unit(c.rng) * (box.x1 - box.x0);
        const double py = box.y0 + random_unit(c.rng) * (box.y1 - box.y0);
        double dx = px - cx, dy = py - cy;
        const double length = std::hypot(dx, dy);
        // A point on the centre has no direction, and dividing by its length would blow up; such a
        // particle gets the jitter alone.
        if (length < 1e-6) {
            dx = dy = 0;
        } else {
            dx /= length;
            dy /= length;
        }
        ParticleLaunch p;
        p.lifetime = float(70 + 40 * random_unit(c.rng));
        // vy is drawn before vx, so swapping these lines would change the outcome for a given
        // generator state.
        p.vy = speed * (dy + random_unit(c.rng) * 0.3 - 0.15);
        p.vx = speed * (dx + random_unit(c.rng) * 0.3 - 0.15);
        p.x = e.a.x + px;
        p.y = e.a.y + py;
        p.gravity = 1.0f / 36;
        p.colour = colour;
        p.kind = particle_kind::material;
        p.material = m.index;
        c.services.push_particle(p);
    }
}

// The receiver's stain word after a spill of the material on it.
void stain_receiver(DeathContext& c, int receiver, const MaterialDef& material) {
    if (!c.statuses) return;
    // A material whose statuses map to no stain class gives 0 and leaves the receiver's word
    // untouched.
    const uint32_t bit = liquid_stain_class(c.statuses->material_statuses(material.index).stain_statuses);
    if (bit == 0) return;
    EntityState& r = c.slots.ents[size_t(receiver)];
    r.ex8.z = int32_t(stained_word(uint32_t(r.ex8.z), bit, c.slots.frame));
    // Uploads just the stain word, so the receiver's other GPU fields are not overwritten by the
    // host copy.
    upload_host_ent(c.slots, receiver, ent_offset::ex8 + ent_offset::lz, 4);
}

// What a dying prop carried: thrown out as particles, half of it at its killer, who is stained by it.
void spill_materials(DeathContext& c, int slot, int entity, int attacker) {
    GpuSlots& s = c.slots;
    EntityRuntime& world = s.world;
    const int inventory = first_component(world, entity, "MaterialInventoryComponent");
    if (inventory == 0 || !c.materials) return;
    const MaterialCounts counts = read_material_counts(world, inventory);
    double total = 0;
    for (const MaterialCount& m : counts) total += m.amount;
    // An inventory that holds nothing throws nothing and stains nobody.
    if (!(total > 0)) return;
    const EntityState& e = s.ents[size_t(slot)];
    const SpillBox box = spill_box(world, world.get_filename(entity));
    double coeff = number_field(world, inventory, "death_throw_particle_velocity_coeff", 1);
    // A zero or negative coefficient would stop the particles or turn them inward, so it falls
    // back to 1.
    if (!(coeff > 0)) coeff = 1;
    const double speed = coeff * 100 / 60;
    // The killer's slot: 0 for the player, a search from slot 1 for others, -1 for none. A killer
    // who is already dead counts as none, so the particles are not halved.
    int receiver = attacker == 0 ? -1 : attacker == world.player ? 0 : -1;
    if (receiver < 0 && attacker != 0)
        for (int k = 1; k < int(s.live_slots); ++k)
            if (s.slot_entities[size_t(k)] == attacker) {
                receiver = k;
                break;
            }
    if (receiver >= 0 && dead(s.ents[size_t(receiver)])) receiver = -1;
    for (const MaterialCount& m : counts) {
        const MaterialDef* def = c.materials->find(m.material);
        if (!def) continue;
        // With a single material, a positive ex7.y, logged as the reserve, replaces the
        // inventory's amount. With several materials that one figure cannot be divided among them,
        // so each keeps its own amount.
        double units = counts.size() == 1 && e.ex7.y > 0 ? double(e.ex7.y) : m.amount;
        if (c.logs.scripts)
            std::printf("frame %d: %s spills %.2f units of %s (inventory %.2f, reserve %.2f)%c", s.frame,
                        world.get_filename(entity).c_str(), units, m.material.c_str(), m.amount, e.ex7.y, '\n');
        if (receiver >= 0) {
            // 300 units throw 150 particles when there is a receiver and 300 when there is none.
            // The other half is not thrown; the receiver only gets the stain.
            units /= 2;
            stain_receiver(c, receiver, *def);
        }
        throw_particles(c, e, box, speed, *def, units);
    }
}

// 5. A prop the kernels marked dead, once: its scripts, its death explosion, its spills and its end.
void handle_prop_death(DeathContext& c, int slot) {
    GpuSlots& s = c.slots;
    const EntityState& e = s.ents[size_t(slot)];
    if (!is_prop(e) || !dead(e) || !destructible(e)) return;
    uint8_t& handled = s.kill_marks[1][size_t(slot)];
    if (handled) return;
    // Marked before the checks for a record and the item tag, so an entity turned away there is
    // not looked at again while the mark stands.
    handled = 1;
    if (c.logs.props)
        std::printf("frame %d: prop slot %d dead: hp %.3f x0 %d ex %.2f %.2f %.2f %.2f st %d %d %d %d%c", s.frame, slot,
                    e.hp.x, e.x.x, e.ex.x, e.ex.y, e.ex.z, e.ex.w, e.st.x, e.st.y, e.st.z, e.st.w, '\n');
    EntityRuntime& world = s.world;
    const int entity = s.slot_entities[size_t(slot)];
    EntityRecord* record = world.find_entity(entity);
    if (!record || world.has_tag(entity, "item")) return;
    // The entity takes the position from the GPU record first, so the scripts below find it where
    // the prop died.
    record->x = e.a.x;
    record->y = e.a.y;
    const int attacker = recent_attacker_id(s, slot, kAttackerAge);
    // Set for the scripts, the explosion and the spill, so damage dealt meanwhile can be put down
    // to the killer. It must go back to 0 afterwards, or later damage would carry this killer too.
    c.damage_source_word = source_word_of(s, attacker);
    world.run_physics_body_modified_scripts(entity, true);
    world.run_death_scripts(entity, 0, attacker);
    death_explosion(c, slot, entity, attacker);
    spill_materials(c, slot, entity, attacker);
    c.damage_source_word = 0;
    // Comes last because the explosion and the spill still read the entity's components.
    world.kill_entity(entity);
}

}  // namespace

// Flags the prop without any roll. The watch is first moved to this entity, since
// watch_prop_damage would otherwise see a new owner and clear the flag. A slot out of range is
// ignored.
void mark_prop_explodes(DeathState& state, int slot, int entity) {
    if (!is_ent_slot(slot)) return;
    DeathState::PropWatch& w = state.props[size_t(slot)];
    if (w.entity != entity) w = {entity, -1, false};
    w.explodes = true;
}

void run_deaths(DeathContext& c) {
    // The cap keeps the index inside the per-slot arrays, and the loops start at 1 because slot 0
    // is the player.
    const int live = int(std::min<uint32_t>(c.slots.live_slots, kEntitySlots));
    for (int slot = 1; slot < live; ++slot) watch_prop_damage(c, slot);
    for (int slot = 1; slot < live; ++slot) handle_creature_death(c, slot);
    fire_collision_explosions(c);
    log_leaks(c);
    for (int slot = 1; slot < live; ++slot) handle_prop_death(c, slot);
}

}  // namespace kr
