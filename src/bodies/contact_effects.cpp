/*
 * Turns the contacts and breaks recorded by a physics step into damage, blasts, cracks, particles
 * and sounds. run_contact_effects is the driver: it takes each hit, finds the body and material
 * that stand for it, and offers it to the per-hit helpers, which return early when the body has no
 * matching setting. Sounds need a second pass over the same list, because touching bodies are
 * paired there, so the list is emptied only afterwards. The settings are looked up by body index
 * in the body tables of PhysicsState.
 */
#include "bodies/contact_effects.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <numbers>
#include <utility>

#include "bodies/host_physics.h"
#include "bodies/host_physics_switches.h"
#include "bodies/physics_state.h"
#include "data/material_table.h"
#include "entities/entity_state.h"
#include "gpu/cell_word.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr int32_t kWindowW = 1024, kWindowH = 576;
constexpr double kDamagePerSpeed = 1.0 / 60;  // owner damage per px/s of a body without its own factor

// The material of a window cell of the read-back, -1 outside it.
int window_material_at(const ContactEffectInputs& in, int32_t x, int32_t y) {
    // Widened to 64 bits before subtracting, so coordinates far from the window cannot overflow.
    // Cells lie row by row: local (3, 2) is index 2 * 1024 + 3 = 2051.
    const int64_t lx = int64_t(x) - in.cells_x, ly = int64_t(y) - in.cells_y;
    if (!in.cells || lx < 0 || ly < 0 || lx >= kWindowW || ly >= kWindowH) return -1;
    return int(cell_material(in.cells[ly * kWindowW + lx]));
}

const MaterialDef* material_def(const MaterialTable* table, int m) {
    return table && m >= 0 && size_t(m) < table->size() ? &table->materials[size_t(m)] : nullptr;
}

uint32_t material_colour(const MaterialDef& m) { return m.graphics_color ? m.graphics_color : m.wang_color; }

bool live_record(const RigidBodyTable& t, int body) { return body >= 0 && body < *t.count && !t.is_free(body); }

// The body's material: its setting, else its owner record's.
int body_material(const BodyTables& t, const RigidBodyRecord& r, int body, const BodyOwners& owners) {
    const int m = t.material_of(body);
    if (m >= 0) return m;
    if (r.owner < 0 || size_t(r.owner) >= owners.ents.size()) return -1;
    // ex5.z holds the material number plus one as a float, so 0 comes out as -1, no material.
    return int(std::lround(owners.ents[size_t(r.owner)].ex5.z)) - 1;
}

// The body whose record stands for the event's body: a part's main body.
int standing_body(const BodyTables& t, const RigidBodyTable& table, int body) {
    const auto it = t.part_main_body.find(body);
    return it != t.part_main_body.end() && it->second >= 0 && it->second < *table.count ? it->second : body;
}

// The record's threshold is in px per tick and point_speed in px/s, hence the factor 60: a
// threshold of 2 needs more than 120 px/s. At 180 px/s with the default factor the damage is 3.0,
// added to the owner as 3000. Without a positive threshold or a valid owner nothing happens.
void fragile_damage(const phys::BodyHit& hit, int body, const RigidBodyRecord& r, bool free, double factor,
                    const BodyOwners& owners, const ContactEffectInputs& in, const ContactEffectServices& s) {
    const double t = r.speed_threshold;
    if (in.collision_debug && t > 0 && hit.point_speed > 20)
        std::printf("frame %d: fragile body %d contact at %.0f px/s (threshold %.0f)%c", in.frame, body,
                    hit.point_speed, t * 60, '\n');
    if (t <= 0 || free || r.owner < 0 || size_t(r.owner) >= owners.ents.size() || hit.point_speed <= t * 60) return;
    const double damage = factor * hit.point_speed;
    const EntityState& owner = owners.ents[size_t(r.owner)];
    if (s.bleed_on_damage) s.bleed_on_damage(r.owner, float(damage), owner.a.x, owner.a.y, 0, 0, 1, 1.0f, 1.0f);
    owners.add_damage(r.owner, int32_t(std::lround(damage * 1000)));
    if (in.collision_debug)
        std::printf("frame %d: body %d hits at %.0f px/s: damage %.3f%c", in.frame, body, hit.point_speed, damage,
                    '\n');
}

// A body that explodes on collision queues its blast at the contact point for the next tick.
void collision_explosion(PhysicsState& p, const phys::BodyHit& hit, int body, const ContactEffectInputs& in,
                         const EffectRandom& random) {
    const auto it = p.body_tables.collision_explosions.find(body);
    if (it == p.body_tables.collision_explosions.end()) return;
    const CollisionExplosionSettings& e = it->second;
    // From px per frame to units of 10 px per second: 5 px per frame is 300 px/s, so 30.
    const double speed = std::hypot(hit.vx, hit.vy) * 6;
    const double energy = 0.5 * speed * hit.mass * e.power;
    // With speed 30, mass 2 and power 1 the energy is 30 and the radius about 5.5. The inner max
    // keeps a negative energy out of the square root.
    double r = std::min(std::sqrt(std::max(energy, 0.0)), e.radius_max);
    if (in.collision_debug)
        std::printf("frame %d: collision of body %d: speed %.1f units/s, mass %.2f, r %.1f (min %.1f, power %.2f)%c",
                    in.frame, body, speed, hit.mass, r, e.radius_min, e.power, '\n');
    // A radius below the minimum gets a second chance: with the set probability it is lifted to
    // the minimum, otherwise the next line drops it. The random number is drawn only in that case.
    if (r < e.radius_min && random.unit() < e.probability) r = e.radius_min;
    if (r < e.radius_min || speed < e.velocity_min / 10) return;
    p.collision_explosions.push_back({hit.x, hit.y, r, e.overrides});
}

// A body with a collision material throws a splash of it, at most 125 particles.
void collision_splash(const PhysicsState& p, const phys::BodyHit& hit, int body, const ContactEffectInputs& in,
                      const EffectRandom& random, const ContactEffectServices& s) {
    const auto it = p.body_tables.collision_splashes.find(body);
    if (it == p.body_tables.collision_splashes.end() || !s.push_particle) return;
    const CollisionSplash& splash = it->second;
    const MaterialDef* m = material_def(in.materials, splash.material);
    if (!(splash.power > 0) || !m) return;
    const double wx = hit.vx * 30, wy = hit.vy * 30, w = std::hypot(wx, wy);
    if (w <= 1) return;
    const double mw = std::min(w, 25.0);
    // The splash keeps the impact's direction and gets the length 0.15 * mw * mw * mw: 4.05 for w
    // = 3, and more than 25 from about w = 5.5, where the cap below takes over.
    double sx = wx * (mw / w) * 0.15 * mw * mw, sy = wy * (mw / w) * 0.15 * mw * mw;
    double length = std::hypot(sx, sy);
    if (length > 25) {
        sx *= 25 / length;
        sy *= 25 / length;
        length = 25;
    }
    if (length <= 1) return;
    const double amount = std::max(splash.pixels, 1);
    // With length 25, 85 pixels and power 1 this gives 25 to 50 particles before the cap.
    const int count =
        std::min(int((length + random.unit() * length) * amount / 85 * splash.power), kSplashParticlesMax);
    // y grows downwards, so the negative uy aims the splash up whichever way the body was moving.
    const double ux = sx / std::max(length, 1e-6), uy = -std::abs(sy) / std::max(length, 1e-6);
    for (int i = 0; i < count; ++i) {
        // Each particle turns by up to 0.8 radians either way and leaves at 4 to 10 percent of the
        // length: 1 to 2.5 px per frame for length 25.
        const double turn = (random.unit() - 0.5) * 1.6;
        const double q = length * (0.4 + 0.6 * random.unit()) * 0.1;
        ParticleRequest r;
        r.lifetime = float(25 + 30 * random.unit());
        const double jitter = (random.unit() - 0.5) * 0.3;
        r.y = float(hit.y - 1 - 2 * random.unit());
        r.x = float(hit.x + (random.unit() - 0.5) * 6);
        r.vx = float((ux * std::cos(turn) - uy * std::sin(turn)) * q + jitter);
        r.vy = float((ux * std::sin(turn) + uy * std::cos(turn)) * q);
        r.gravity = 0.1f;
        r.kind = particle_kind::visual;
        r.material = splash.material;
        r.colour = (material_colour(*m) & kParticleColourMask) | kParticleNotEmittedBit;
        s.push_particle(r);
    }
}

void maybe_start_crack(PhysicsState& p, const phys::BodyHit& hit, int body, int material, const ContactEffectInputs& in,
                       const EffectRandom& random) {
    const MaterialDef* m = material_def(in.materials, material);
    if (!m || m->prop_float("crackability", 0.0f) <= 0) return;
    const double speed = std::sqrt(hit.vx * hit.vx + hit.vy * hit.vy) * 6;
    // Speeds up to 5 do not crack; between 5 and 10 the chance is speed / 10, so 7 cracks about
    // seven times in ten, and from 10 on the draw no longer matters. The lower bound also keeps
    // the division below away from zero.
    if (speed <= 5 || speed < 10 * random.unit() || p.cracks.size() >= kCracksMax) return;
    // A unit vector along the impact: the crack starts 1 px back from the contact and is sent
    // against the motion.
    const double ux = hit.vx * 6 / speed, uy = hit.vy * 6 / speed;
    p.cracks.push_back(start_crack(hit.x - ux, hit.y - uy, -5 * ux, -5 * uy, p.crack_settings, random));
    if (in.collision_debug)
        std::printf("frame %d: body %d (%s) cracks at (%.0f, %.0f), speed %.1f%c", in.frame, body, m->name.c_str(),
                    hit.x, hit.y, speed, '\n');
}

// A wall's own sound near a terrain contact: the first solid or sand-like cell in 8 directions, 1 to 3 away.
void wall_sound(const ContactEffectInputs& in, const phys::BodyHit& hit, const ImpactSound& a,
                std::optional<ImpactSound>& b) {
    // The scan stops at the first direction that yields an event. Within a direction the first
    // solid or sand-like cell decides: it ends the ray even when its material has no usable wall
    // sound.
    for (int dir = 0; dir < 8 && !(b && !b->event.empty()); ++dir)
        for (int d = 1; d <= 3; ++d) {
            const double angle = dir * std::numbers::pi / 4;
            const int m = window_material_at(in, int32_t(std::floor(hit.x + d * std::cos(angle))),
                                             int32_t(std::floor(hit.y + d * std::sin(angle))));
            const MaterialDef* def = material_def(in.materials, m);
            if (m <= 0 || !def || def->cell_type == kCellGas || def->cell_type == kCellFire ||
                (def->cell_type == kCellLiquid && !read_liquid_gas_props(*def).liquid_sand))
                continue;
            const auto wall = def->props.find("audio_physics_material_wall");
            // A wall with the body's own event is passed over, so the same sound is not played
            // twice for one contact.
            if (wall != def->props.end() && !wall->second.empty() && wall->second != a.event &&
                def->prop_int("audio_is_soft", 0) == 0) {
                if (!b) b = a;
                b->event = wall->second;
            }
            break;
        }
    if (!b) return;
    b->volume = 1.3333f;
    b->speed = a.speed / 2;
}

// One sound pair per touching pair: the event of the lower body against the higher one, or against terrain.
void impact_sounds(PhysicsState& p, std::span<const phys::BodyHit> hits, const ContactEffectInputs& in,
                   const ContactEffectServices& s) {
    if (!s.audio_ready || !s.play_impact_sound) return;
    std::map<int, BodyImpactSound>& settings = p.body_tables.impact_sounds;
    const auto sound_of = [&](int body, double vx, double vy) -> std::optional<ImpactSound> {
        const auto it = settings.find(body);
        // A body marked in frame 10 stays silent in 10 and 11 and can sound again in 12. As played
        // marks it at once, a body with several contacts in one tick sounds for the first audible
        // one only.
        if (it == settings.end() || it->second.last_frame >= in.frame - 1) return std::nullopt;
        return impact_sound_for(it->second, vx, vy);
    };
    const auto played = [&](int body) {
        if (const auto it = settings.find(body); it != settings.end()) it->second.last_frame = in.frame;
    };
    for (const phys::BodyHit& hit : hits) {
        const bool terrain = hit.other < 0;
        // A touching pair can be listed from both sides, so only the lower slot's record is used.
        // Relative speeds up to 20 px/s are silent.
        if ((!terrain && hit.other < hit.slot) || hit.relative_speed * 60 <= 20) continue;
        std::optional<ImpactSound> a = sound_of(hit.slot, hit.vx, hit.vy), b;
        if (!terrain) {
            double vx = 0, vy = 0;
            for (const phys::BodyHit& mirrored : hits)
                if (mirrored.slot == hit.other && mirrored.other == hit.slot) {
                    vx = mirrored.vx;
                    vy = mirrored.vy;
                    break;
                }
            b = sound_of(hit.other, vx, vy);
        }
        if (!a && !b) continue;
        played(hit.slot);
        if (!terrain) played(hit.other);
        // After this a holds the faster sound, or the only one, so it can be dereferenced below.
        if (!a || (b && b->speed > a->speed)) std::swap(a, b);
        // A resting body that is struck has a speed near 0; it sounds at the striker's speed, with
        // its volume held to 1.3333.
        if (b && b->speed < 0.1f && a->speed > 2) {
            b->speed = a->speed;
            b->volume = std::min(b->volume, 1.3333f);
        }
        if (terrain && !a->soft) wall_sound(in, hit, *a, b);
        s.play_impact_sound(*a, a->volume, a->speed, hit.x, hit.y);
        if (b) s.play_impact_sound(*b, b->volume, b->speed, hit.x, hit.y);
    }
}

// Debris of bodies whose nails broke this tick.
void break_debris(PhysicsState& p, const ContactEffectInputs& in, const EffectRandom& random,
                  const ContactEffectServices& s) {
    for (const phys::BodyBreak& b : p.system->take_breaks()) {
        const int material = p.body_tables.material_of(b.slot);
        const MaterialDef* m = material > 0 ? material_def(in.materials, material) : nullptr;
        if (!m) continue;
        const uint32_t count = random.raw() % 5 + 2;
        for (uint32_t i = 0; i < count; ++i) {
            // Velocities are in px/s until the division by 60. Each piece keeps 0.8 to 2.2 times
            // the break's velocity, turned by up to 0.2 radians, plus 50 to 100 px/s in a random
            // direction.
            const double f = 0.8 + 1.4 * random.unit(), t = 0.4 * random.unit() - 0.2;
            const double angle = 2 * std::numbers::pi * random.unit(), speed = 50 + 50 * random.unit();
            ParticleRequest r;
            r.lifetime = float((5 + 5 * random.unit()) * 60);
            r.vx = float(((b.vx * std::cos(t) - b.vy * std::sin(t)) * f + speed * std::cos(angle)) / 60);
            r.vy = float(((b.vx * std::sin(t) + b.vy * std::cos(t)) * f + speed * std::sin(angle)) / 60);
            r.x = float(b.x + 0.5);
            r.y = float(b.y + 0.5);
            r.gravity = 1.0f / 36;
            r.kind = particle_kind::cosmetic;
            r.colour = (material_colour(*m) & kParticleColourMask) | kParticleNotEmittedBit;
            r.material = material;
            // Tested after the draws, so the random sequence is the same with or without a
            // receiver.
            if (s.push_particle) s.push_particle(r);
        }
    }
}

void body_log(const RigidBodyTable& t, const HostPhysicsSwitches& sw, const ContactEffectInputs& in) {
    // The max keeps an interval of 0 from dividing by zero; such a setting logs every frame.
    if (!sw.body_log || in.frame % std::max(*sw.body_log, 1) != 0) return;
    for (int i = 0; i < *t.count; ++i) {
        const RigidBodyRecord& r = t.record(i);
        const bool awake = (r.flags & (rigid_flag::asleep | rigid_flag::free_record)) == 0;
        if (!awake && !sw.body_all) continue;
        std::printf("frame %d body %d slot %d at (%.1f, %.1f) v (%.2f, %.2f) angle %.2f flags %d view %d,%d%c",
                    in.frame, i, r.owner, r.x, r.y, r.vx, r.vy, r.angle, int(r.flags), in.view_x, in.view_y, '\n');
        const int centre = window_material_at(in, int32_t(std::floor(r.x)), int32_t(std::floor(r.y)));
        if (sw.body_material && awake && centre >= 0)
            std::printf("   cell at the centre: %u%c", unsigned(centre), '\n');
    }
}

}  // namespace

ImpactSound impact_sound_for(const BodyImpactSound& settings, double vx, double vy) {
    return {settings.event, settings.size_multiplier * settings.weight, float(std::hypot(vx, vy) * 60), settings.soft};
}

void run_contact_effects(PhysicsState& p, const HostPhysicsSwitches& sw, const ContactEffectInputs& in,
                         const BodyOwners& owners, const EffectRandom& random, const ContactEffectServices& s) {
    const RigidBodyTable& table = *p.table;
    std::vector<phys::BodyHit>& hits = p.system->hits;
    const BodyTables& tables = p.body_tables;
    for (const phys::BodyHit& hit : hits) {
        if (hit.slot < 0 || hit.slot >= *table.count) continue;
        // Settings, record and owner are taken from the main body, while the hit keeps the
        // position and speed of the part that struck.
        const int body = standing_body(tables, table, hit.slot);
        const RigidBodyRecord& r = table.record(body);
        const auto factor = tables.damage_multipliers.find(body);
        fragile_damage(hit, body, r, table.is_free(body),
                       factor == tables.damage_multipliers.end() ? kDamagePerSpeed : factor->second, owners, in, s);
        collision_explosion(p, hit, body, in, random);
        maybe_start_crack(p, hit, body, body_material(tables, r, body, owners), in, random);
        collision_splash(p, hit, body, in, random, s);
    }
    impact_sounds(p, hits, in, s);
    hits.clear();
    // Cracks started by this tick's hits are already in the list and grow in the same tick.
    if (!p.cracks.empty()) grow_cracks(p.cracks, random, s.cracks, in.frame, in.collision_debug);
    break_debris(p, in, random, s);
    // On the one chosen frame each live, owned body with a threshold costs its owner 100000
    // thousandths, a damage of 100.
    if (sw.break_props && *sw.break_props == in.frame)
        for (int i = 0; i < *table.count; ++i) {
            const RigidBodyRecord& r = table.record(i);
            if (r.speed_threshold <= 0 || r.owner < 0 || !live_record(table, i)) continue;
            owners.add_damage(r.owner, 100000);
            std::printf("hit body %d slot %d%c", i, r.owner, '\n');
        }
    body_log(table, sw, in);
}

}  // namespace kr
