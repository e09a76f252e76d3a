// Energy shields: a shield with enough energy turns back the GPU projectiles
// of other herds that cross its edge within its sector, and pays for each.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/gpu_slots.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"

namespace kr {

namespace {

constexpr uint32_t kJitterSeed = 0x9e3779b9u;

// The reflection jitter's generator, for the process.
double next_jitter_unit() {
    // One state serves all shields and is never reseeded, so a reflection's jitter depends on how
    // many came before it.
    static uint32_t seed = kJitterSeed;
    seed = seed * 214013u + 2531011u;
    return double((seed >> 16) & 0x7fffu) / 32767.0;
}

// Component fields are text, so a stored value is rounded to six decimals: 0.5 becomes "0.500000".
std::string float_text(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

const std::string* field_of(const ComponentRecord& c, const char* name) {
    const auto it = c.fields.find(name);
    return it == c.fields.end() ? nullptr : &it->second;
}

// The fallback covers only a missing field; empty or non-numeric text reads as 0.
double number_of(const ComponentRecord& c, const char* name, double fallback) {
    const std::string* text = field_of(c, name);
    return text ? std::strtod(text->c_str(), nullptr) : fallback;
}

// A full shield has nothing to recharge: its energy text is its maximum's.
bool is_full(const ComponentRecord& c) {
    // The texts are compared, not the numbers, so "1" and "1.000000" do not count as full. A
    // negative recharge speed would drain the shield, so it rules out idling too.
    const std::string* energy = field_of(c, "energy");
    const std::string* max = field_of(c, "max_energy");
    return energy && max && *energy == *max && number_of(c, "recharge_speed", 1) >= 0;
}

// The entity's only EnergyShieldComponent, cached on its twin until its components change; 0 for none or several.
int cached_shield(EntityRuntime& world, ProjectileTwin& twin, const EntityRecord& e) {
    // Only the component id is cached. The caller reads the enabled flag and energy afresh, since
    // those can change while the stamp stays the same.
    if (twin.shield_stamp != e.component_stamp) {
        const std::vector<int> shields = world.get_components(e.id, "EnergyShieldComponent", "", true);
        twin.shield_component = shields.size() == 1 ? shields[0] : 0;
        twin.shield_stamp = e.component_stamp;
    }
    return twin.shield_component;
}

struct ShieldOwner {
    int slot = -1;
    const EntityState* record = nullptr;
};

// Climbs to the topmost parent, so a shield on a child entity belongs to the creature that holds
// it. The record stays null when that root has no live GPU slot, and the shield then only
// recharges.
ShieldOwner owner_of(EntityRuntime& world, const GpuSlots* slots, int entity) {
    int root = entity;
    for (int parent = world.get_parent(root); parent != 0; parent = world.get_parent(root)) root = parent;
    ShieldOwner o;
    const EntityRecord* r = world.find_entity(root);
    o.slot = root == world.player ? 0 : (r ? r->gpu_slot : -1);
    if (slots && o.slot >= 0 && uint32_t(o.slot) < slots->live_slots && is_ent_slot(o.slot))
        o.record = &slots->ents[size_t(o.slot)];
    return o;
}

// Brings an angle difference into -pi to pi, so that directions on either side of the seam compare
// as close: 270 degrees becomes -90.
double wrapped(double a) {
    while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
    while (a < -std::numbers::pi) a += 2 * std::numbers::pi;
    return a;
}

// Reflects the projectiles that crossed into the shield this frame while it has the energy; the energy left.
double reflect_projectiles(const TwinServices& ts, const ComponentRecord& c, const EntityState& owner, int owner_slot,
                           double cx, double cy, double px, double py, double facing, double energy, int shield_entity,
                           int frame) {
    const double r = number_of(c, "radius", 16);
    const double half_sector = number_of(c, "sector_degrees", 360) * std::numbers::pi / 180 / 2;
    const double required = number_of(c, "energy_required_to_shield", 0.2);
    const double multiplier = number_of(c, "damage_multiplier", 1.5);
    // The same value is compared with a projectile's herd and later written to the projectiles
    // turned back.
    const float owner_herd = float(owner.ex8.y - 1);
    // Slots are served in ascending order, and the loop ends once the energy falls below the
    // required amount.
    for (int k = 0; k < int(kProjectileSlots) && energy >= required; ++k) {
        const FProj& f = *ts.slot(k);
        // Passes over free slots, the owner's herd and projectiles whose b.x, the base of the
        // energy cost, is not positive.
        if (f.d.w == 0 || f.e.w == owner_herd || !(f.b.x > 0)) continue;
        const double rx = f.a.x - cx, ry = f.a.y - cy;
        const double rel = std::hypot(rx, ry);
        if (!(rel < r)) continue;
        // The projectile's position one step back is measured from the shield's previous centre,
        // so the shield's own movement counts in the crossing.
        const double qx = f.a.x - f.a.z - px, qy = f.a.y - f.a.w - py;
        const double prev = std::hypot(qx, qy);
        // With radius 16, a projectile that goes from distance 20 to 12 is caught; one already at
        // 15 last time is not. The sector is tested at the entry direction, and 360 degrees gives
        // a half sector of pi, which no wrapped angle exceeds.
        if (!(prev >= r) || std::fabs(wrapped(std::atan2(qy, qx) - facing)) > half_sector) continue;
        // Turns the edge normal by -0.04 to 0.04 radians.
        const double jitter = next_jitter_unit() * 0.08 - 0.04;
        const double nx0 = qx / prev, ny0 = qy / prev;
        const double nx = nx0 * std::cos(jitter) - ny0 * std::sin(jitter);
        const double ny = nx0 * std::sin(jitter) + ny0 * std::cos(jitter);
        const double dot = f.a.z * nx + f.a.w * ny;
        // Mirrors the velocity about the normal and keeps its speed: (-3, 1) against normal (1, 0)
        // has dot -3 and becomes (3, 1).
        const float velocity[2] = {float(f.a.z - 2 * dot * nx), float(f.a.w - 2 * dot * ny)};
        // Moves the projectile out to the edge along its present direction. At the exact centre
        // there is no direction and the division would be by zero, so the centre is used.
        const float position[2] = {float(rel == 0 ? cx : cx + rx / rel * r), float(rel == 0 ? cy : cy + ry / rel * r)};
        const float owner_lanes[2] = {float(owner_slot + 1), owner_herd};
        if (ts.write_fx_state) {
            ts.write_fx_state(fproj_state_offset(uint32_t(k), fproj_lane::pos_x), position, 8);
            ts.write_fx_state(fproj_state_offset(uint32_t(k), fproj_lane::vel_x), velocity, 8);
            ts.write_fx_state(fproj_state_offset(uint32_t(k), fproj_lane::shooter), owner_lanes, 8);
        }
        // With multiplier 1.5 and b.x 0.2 a reflection costs 0.3. The cost may exceed what is
        // left; the energy then stops at 0.
        energy = std::max(energy - multiplier * f.b.x, 0.0);
        if (entity_switches().script_log)
            std::printf("frame %d: energy shield of %d reflects projectile %d, energy %.2f%c", frame, shield_entity, k,
                        energy, '\n');
    }
    return energy;
}

}  // namespace

void run_energy_shields(ProjectileState& p, EntityRuntime& world, const GpuSlots* slots, int frame) {
    const TwinServices& ts = p.twin_services;
    for (int entity : world.entities_with_component("EnergyShieldComponent")) {
        EntityRecord* e = world.find_entity(entity);
        if (!e) continue;
        ProjectileTwin* twin = p.twins.find_twin_of_entity(entity);
        // A twin with no parent and no GPU slot that is not the player has no owner record, so its
        // shield can only recharge. Once that shield is full or disabled, skipping it loses
        // nothing.
        const bool idle_candidate = twin && world.get_parent(entity) == 0 && e->gpu_slot < 0 && entity != world.player;
        if (idle_candidate) {
            const ComponentRecord* cached = world.find_component(cached_shield(world, *twin, *e));
            if (cached && (!cached->enabled || is_full(*cached))) continue;
        }
        for (int id : world.get_components(entity, "EnergyShieldComponent", "", false)) {
            ComponentRecord& c = *world.find_component(id);
            if (idle_candidate && is_full(c)) continue;
            // The recharge speed is divided over 60 ticks: energy 0.5 with speed 0.6 becomes 0.51,
            // capped at the maximum.
            double energy = std::min(number_of(c, "energy", 0) + number_of(c, "recharge_speed", 1) / 60,
                                     number_of(c, "max_energy", 1));
            const bool active = number_of(c, "energy_required_to_shield", 0.2) <= energy;
            const ShieldOwner owner = owner_of(world, slots, entity);
            // Without an owner record or a projectile read-back nothing can be reflected, but the
            // recharge is still stored below.
            if (active && owner.record && ts.slot(0)) {
                const EntityState& o = *owner.record;
                const double cx = o.a.x + (o.box.x + o.box.y) / 2, cy = o.a.y + (o.box.z + o.box.w) / 2;
                // Before a previous position is stored, the current centre stands in, as if the
                // shield had not moved.
                const double px = number_of(c, "mPrevPosition.x", cx), py = number_of(c, "mPrevPosition.y", cy);
                energy = reflect_projectiles(ts, c, o, owner.slot, cx, cy, px, py, e->rotation, energy, entity, frame);
                c.fields["mPrevPosition.x"] = float_text(cx);
                c.fields["mPrevPosition.y"] = float_text(cy);
            }
            // Writes the text only on a change, which leaves a full shield's energy text as it was
            // for is_full to compare.
            if (energy != number_of(c, "energy", 0)) c.fields["energy"] = float_text(energy);
        }
    }
}

}  // namespace kr
