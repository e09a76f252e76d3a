/*
 * Makes damaged bodies bleed and liquid-filled ones leak. Gore state is refreshed from the world
 * first, because the profile read after it needs the set of frozen entities and the particle count
 * needs the multiplier. A profile then gathers an entity's hit box, leak and blood settings,
 * either for direct damage handled here or through the callback given out by hit_liquid_frame.
 * Direct damage may start a leak on the slot's entity state and, independently, queue blood
 * particles. Both draw from one shared generator, so the number and order of draws affect whatever
 * draws next.
 */
#include "behaviours/bleeding.h"

#include <algorithm>
#include <cmath>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "gpu/projectile_table.h"
#include "lua/seed_state.h"
#include "spells/frame/hit_liquid_policies.h"
#include "spells/particle_requests.h"
#include "spells/projectile_kind.h"

namespace kr {

namespace {

constexpr int kWindowWidth = 1024, kWindowHeight = 576;
constexpr float kLeakReachSquared = 65536;  // 256 px from the centre of a body without a hit box
constexpr float kBloodGravity = 1.0f / 36.0f;

// One draw of the shared generator: (output & 0x7FFF) / 32767, both ends possible.
float draw(std::mt19937& rng) { return float(rng() & 0x7FFFu) / 32767.0f; }

// The first enabled component of the type, or null.
ComponentRecord* first_enabled(EntityRuntime& world, int entity, const char* type) {
    const std::vector<int> ids = world.get_components(entity, type, "", false);
    return ids.empty() ? nullptr : world.find_component(ids.front());
}

// The leak of a liquid-filled body hit at (x, y): speeds out of the hit point, in the host copy and queued.
void start_leak(const BleedTarget& t, int slot, const BleedProfile& p, float x, float y) {
    EntityState& e = t.slots.ents[size_t(slot)];
    // Brings the hit point into the body's unrotated frame by undoing scale and then rotation.
    // With a quarter turn and no scaling, a hit offset of (0, 10) becomes (10, 0). A scale of 0 is
    // skipped to avoid a division by zero.
    float dx = x - e.a.x, dy = y - e.a.y;
    if (p.scale_x != 0) dx /= p.scale_x;
    if (p.scale_y != 0) dy /= p.scale_y;
    const float c = std::cos(e.a.z), s = std::sin(e.a.z);
    float lx = c * dx + s * dy, ly = c * dy - s * dx;
    if (p.flags & bleed_flag::hitbox) {
        // A hit outside the box is moved to its edge: with bounds of -5 and 5, 12 becomes 5.
        // std::clamp needs each minimum to be no greater than its maximum.
        lx = std::clamp(lx, p.box_min_x, p.box_max_x);
        ly = std::clamp(ly, p.box_min_y, p.box_max_y);
    } else if (lx * lx + ly * ly > kLeakReachSquared) {
        lx = ly = 0;
    }
    const float length = std::hypot(lx, ly);
    // A leak at the exact centre has no direction, so its speeds are all 0 instead of a division
    // by zero.
    const float ux = length == 0 ? 0.0f : lx / length, uy = length == 0 ? 0.0f : ly / length;
    // Each draw has its own statement or declarator, which fixes the order; calls placed inside
    // one arithmetic expression could be evaluated in either order.
    const float r1 = draw(t.rng), r2 = draw(t.rng), r3 = draw(t.rng);
    const float pressure = (p.leak_pressure_min + r3 * (p.leak_pressure_max - p.leak_pressure_min)) * 100;
    const float px = (0.85f + 0.3f * r1) * ux * pressure, py = (0.85f + 0.3f * r2) * uy * pressure;
    const float r4 = draw(t.rng), r5 = draw(t.rng), r6 = draw(t.rng), r7 = draw(t.rng);
    // Two x speeds, then two y speeds, on either side of the base speed: a px of 80 gives one
    // value from 48 to 80 and one from 80 to 112.
    e.ex = {(0.6f + 0.4f * r4) * px, (1 + 0.4f * r5) * px, (0.6f + 0.4f * r6) * py, (1 + 0.4f * r7) * py};
    e.ex2.y = 2.0f;
    // Stored as whole thousandths, so 3.25 becomes 3250.
    e.ex8.x = trunc_to_i32(double(lx) * 1000);
    e.ex8.y = trunc_to_i32(double(ly) * 1000);
    // Sends just the changed parts: four floats of ex, the second float of ex2 and two integers of
    // ex8. A further field set above needs its own upload.
    upload_host_ent(t.slots, slot, ent_offset::ex, 16);
    upload_host_ent(t.slots, slot, ent_offset::ex2 + ent_offset::ly, 4);
    upload_host_ent(t.slots, slot, ent_offset::ex8, 8);
}

}  // namespace

void update_gore_state(GoreState& gore, EntityRuntime* world) {
    // Rebuilt on each call, so an entity stops counting as frozen once its effect is gone.
    gore.frozen.clear();
    if (!world) {
        gore.gore = 1;
        gore.gore_word = 1;
        gore.in_force = 0;
        return;
    }
    // Stays 1 unless a world state component has the field; with several, the last one read wins.
    float base = 1;
    for (int id : world->get_components(world->world_state_entity(), "WorldStateComponent", "", false)) {
        const ComponentRecord* c = world->find_component(id);
        if (!c) continue;
        if (const auto it = c->fields.find("gore_multiplier"); it != c->fields.end())
            base = float(std::atof(it->second.c_str()));
    }
    float doubled = base;
    bool seen = false;
    for (const ActiveGameEffect& effect : world->collect_game_effects()) {
        if (effect.effect == "GLOBAL_GORE") {
            // Each active effect doubles again: a base of 1 with three effects gives 8.
            doubled *= 2;
            seen = true;
        } else if (effect.effect == "FROZEN") {
            // The effect's entity and the owner of its component may differ, so both are entered
            // and a lookup by either id succeeds.
            gore.frozen.insert(effect.entity);
            gore.frozen.insert(world->component_entity(effect.component));
        }
    }
    const int frame = world->frame_number();
    if (seen) {
        gore.last_sighting = frame;
        gore.stored = doubled;
    }
    // An effect holds for the frame it was seen on and the next: seen on 100, it is in force on
    // 100 and 101 but not on 102. The stored multiplier covers that second frame.
    const bool in_force = frame - gore.last_sighting < 2;
    gore.gore = in_force ? gore.stored : base;
    gore.in_force = in_force ? 1 : 0;
    // Truncated, so 2.5 counts as 2, and a multiplier below 1 becomes 0 and suppresses the blood
    // particles.
    gore.gore_word = trunc_to_i32(gore.gore);
}

// Returns the material's index plus 1, leaving 0 to mean none. The colour is written only on
// success. The default text replaces a missing field but not an empty one, so an empty field turns
// the material off.
uint32_t material_of_field(const MaterialTable& materials, const FieldMap& fields, const std::string& field,
                           const std::string& default_text, uint32_t& colour) {
    const auto it = fields.find(field);
    const std::string& name = it == fields.end() ? default_text : it->second;
    if (name.empty()) return 0;
    const MaterialDef* m = materials.find(name);
    if (!m) return 0;
    colour = (m->graphics_color != 0 ? m->graphics_color : m->wang_color) & 0xFFFFFFu;
    return uint32_t(m->index) + 1;
}

BleedProfile read_bleed_profile(const MaterialTable& materials, const GoreState& gore, EntityRuntime& world,
                                int entity) {
    BleedProfile p;
    const EntityRecord* record = entity == 0 ? nullptr : world.find_entity(entity);
    if (!record || !record->alive) return p;
    // Set before the damage model is looked for, so a frozen entity without one still reports the
    // flag.
    if (gore.frozen.count(entity)) p.flags |= bleed_flag::frozen;
    ComponentRecord* model = first_enabled(world, entity, "DamageModelComponent");
    if (!model) return p;
    p.flags |= bleed_flag::damage_model;
    p.scale_x = float(record->scale_x);
    p.scale_y = float(record->scale_y);
    if (const ComponentRecord* box = first_enabled(world, entity, "HitboxComponent")) {
        p.flags |= bleed_flag::hitbox;
        p.box_min_x = multiplier_field_or(box->fields, "aabb_min_x", -5);
        p.box_max_x = multiplier_field_or(box->fields, "aabb_max_x", 5);
        p.box_min_y = multiplier_field_or(box->fields, "aabb_min_y", -5);
        p.box_max_y = multiplier_field_or(box->fields, "aabb_max_y", 5);
    }
    if (const ComponentRecord* inv = first_enabled(world, entity, "MaterialInventoryComponent")) {
        p.leak_probability = multiplier_field_or(inv->fields, "leak_on_damage_percent", 0);
        p.min_damage_to_leak = multiplier_field_or(inv->fields, "min_damage_to_leak", 0.09f);
        p.leak_pressure_min = multiplier_field_or(inv->fields, "leak_pressure_min", 0.7f);
        p.leak_pressure_max = multiplier_field_or(inv->fields, "leak_pressure_max", 1.1f);
        if (multiplier_field_or(inv->fields, "leak_gently", 1) != 0) p.flags |= bleed_flag::leak_gently;
        // The emitter is looked at only for bodies with a material inventory, so the emitter flag
        // implies one.
        if (const ComponentRecord* emitter = first_enabled(world, entity, "ParticleEmitterComponent")) {
            p.flags |= bleed_flag::emitter;
            if (const auto it = emitter->fields.find("is_trail"); it != emitter->fields.end() && it->second == "1")
                p.flags |= bleed_flag::trail;
            p.trail_gap = multiplier_field_or(emitter->fields, "trail_gap", 0);
        }
    }
    const uint32_t blood = material_of_field(materials, model->fields, "blood_material", "blood_fading", p.blood_colour);
    const uint32_t spray = material_of_field(materials, model->fields, "blood_spray_material", "", p.spray_colour);
    // Packs both into one word, blood low and spray high: indices 4 and 9 are stored as 5 and 10,
    // giving 655365.
    p.materials = (blood & 0xFFFFu) | (spray << 16);
    p.blood_multiplier = multiplier_field_or(model->fields, "blood_multiplier", 1);
    return p;
}

HitLiquidFrame hit_liquid_frame(const MaterialTable& materials, GoreState& gore, EntityRuntime* world,
                                std::span<const int> slot_entities) {
    update_gore_state(gore, world);
    HitLiquidFrame frame{.gore = gore.gore_word, .gore_in_force = gore.in_force};
    if (!world) return frame;
    // The callback holds references to the materials and the gore state, the world pointer and a
    // view of the slot array, so all of them must outlive the returned frame. Profiles are read
    // when it is called, not here.
    frame.profile_of = [&materials, &gore, world, slot_entities](uint32_t slot) {
        // Slot 0 is the player whatever the array holds; a slot past the end becomes entity 0,
        // which gets an empty profile.
        const int entity = slot == 0 ? world->player : slot < slot_entities.size() ? slot_entities[slot] : 0;
        return read_bleed_profile(materials, gore, *world, entity);
    };
    return frame;
}

void bleed_on_damage(const BleedTarget& t, int slot, float damage, float x, float y, float dir_x, float dir_y,
                     int bleed, float count_scale, float speed_scale) {
    if (!is_ent_slot(slot)) return;
    EntityRuntime& world = t.slots.world;
    update_gore_state(t.gore, &world);
    const int entity = slot == 0 ? world.player : t.slots.slot_entities[size_t(slot)];
    const BleedProfile p = read_bleed_profile(t.materials, t.gore, world, entity);
    const EntityState& e = t.slots.ents[size_t(slot)];

    // A hit that takes all remaining hp starts no leak. The draw is made only when these tests
    // pass.
    if (e.st.x == int32_t(EntityKind::body) && e.ex7.y > 0 && damage > p.min_damage_to_leak && damage < e.hp.x &&
        p.leak_probability > 0) {
        const float r0 = draw(t.rng);
        // The emitter is tested after the draw, so a body without one still uses up a number. A
        // probability of 0.25 leaks on about a quarter of such hits.
        if (damage < e.hp.x && p.leak_probability > r0 && (p.flags & bleed_flag::emitter)) start_leak(t, slot, p, x, y);
    }

    // Written as negated comparisons so that NaN is rejected too. These tests stop the blood only;
    // a leak may already have started above.
    if (!(damage > 0) || !(count_scale > 0) || bleed == 0 || (p.flags & bleed_flag::frozen)) return;
    const uint32_t spray = p.materials >> 16, blood = p.materials & 0xFFFFu;
    // Spray replaces blood only while a gore effect is in force and the entity names a known spray
    // material.
    const bool sprays = t.gore.in_force == 1 && spray != 0;
    const uint32_t material = sprays ? spray : blood;
    const uint32_t colour = sprays ? p.spray_colour : p.blood_colour;
    if (material == 0) return;
    const float r = draw(t.rng);
    // With multiplier and scale at 1 this gives 20 to 40 particles, and a gore word of 2 doubles
    // that. The product is 64-bit to keep it from overflowing.
    const int64_t count =
        int64_t(t.gore.gore_word) * trunc_to_i32(double(((20 + 20 * r) * p.blood_multiplier + 0.5f) * count_scale));
    if (count <= 0) return;

    ParticleRequests* list = t.particles ? t.particles() : nullptr;
    int32_t ox = 0, oy = 0;
    if (t.window) t.window(ox, oy);
    float dx = dir_x, dy = dir_y;
    for (int64_t i = 0; i < count; ++i) {
        // Drawn before the window test, so a particle that is dropped uses as many numbers as one
        // that is kept.
        const float ra = draw(t.rng), rb = draw(t.rng), rc = draw(t.rng);
        const float speed = (0.5f + 0.75f * ra) / 3 * speed_scale;
        const float angle = 1.2f * rb - 0.6f;
        const float c = std::cos(angle), s = std::sin(angle);
        // The direction is kept from one particle to the next, so turns add up: 0.4 and then 0.3
        // radians leave the second particle 0.7 off the hit direction. The temporary is needed
        // because the new dy uses the old dx.
        const float turned_x = dx * c - dy * s;
        dy = dx * s + dy * c;
        dx = turned_x;
        const float rd = draw(t.rng);
        const float px = x - 1 + 3 * rd, py = y - 1 + 3 * rc;
        // Positions outside the window are skipped but still count towards the total, so hits near
        // its edge queue fewer particles.
        if (px < float(ox) || py < float(oy) || px >= float(ox + kWindowWidth) || py >= float(oy + kWindowHeight))
            continue;
        ParticleRequest q;
        q.x = px;
        q.y = py;
        q.vx = speed * dx;
        q.vy = speed * dy;
        // Reuses the draw that set the turn, so lifetime, from 70 to 110, rises with the turn
        // angle.
        q.lifetime = 70 + 40 * rb;
        q.gravity = kBloodGravity;
        q.colour = (colour & kParticleColourMask) | kParticleEmittedBit;
        q.kind = particle_kind::emitted;
        // Undoes the plus 1 from material_of_field; 0 was ruled out above.
        q.material = int32_t(material) - 1;
        append_particle_request(list, q);
    }
}

// Blood starts at the victim's own position, not the projectile's, and flies along the
// projectile's velocity. A force multiplier of 0 makes that direction zero, so the particles start
// without speed. A ragdoll_fx of 0 stops the blood but not a leak.
void bleed_for_projectile_damage(const BleedTarget& t, int slot, const EntityState& victim, const FProj& projectile,
                                 const ProjectileKind& kind, float damage) {
    const float k = kind.ragdoll_force_multiplier;
    bleed_on_damage(t, slot, damage, victim.a.x, victim.a.y, projectile.a.z * 60 * k, projectile.a.w * 60 * k,
                    kind.ragdoll_fx, kind.blood_count_multiplier, ragdoll_hit_factor(k));
}

}  // namespace kr
