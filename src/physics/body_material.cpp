/*
 * Copies the solid properties of a material into the per-body tables and hands the sleep
 * conversion to the physics system. apply_body_material does the filling, and body_material_of
 * reads the material back, turning to the word of the body's slot when the table has no entry. The
 * tables are keyed by body index, so forget has to run before an index serves another body.
 */
#include "physics/body_material.h"

#include <cmath>
#include <string_view>

#include "data/material_table.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr std::string_view kExplosionPrefix = "explosion.";

// A material's "solid_break_to_type" when it names a material above index 0, else "rotten_meat", else -1.
int break_to_material(const MaterialTable& materials, const MaterialDef* m) {
    if (m) {
        const MaterialDef* to = materials.find(m->prop_text("solid_break_to_type", ""));
        if (to && to->index > 0) return to->index;
    }
    const MaterialDef* rotten = materials.find("rotten_meat");
    return rotten ? rotten->index : -1;
}

CollisionExplosionSettings collision_explosion_of(const MaterialDef& m) {
    CollisionExplosionSettings e;
    e.power = m.prop_float("explosion.cell_explosion_power", 1);
    e.radius_min = m.prop_float("explosion.cell_explosion_radius_min", 5);
    e.radius_max = m.prop_float("explosion.cell_explosion_radius_max", 150);
    e.velocity_min = m.prop_float("explosion.cell_explosion_velocity_min", 0);
    e.probability = m.prop_float("explosion.cell_explosion_probability", 0);
    // Each property under the prefix is also kept as text with its key rewritten, so
    // "explosion.cell_explosion_power" becomes "config_explosion.cell_explosion_power".
    for (const auto& [key, text] : m.props)
        if (std::string_view(key).starts_with(kExplosionPrefix))
            e.overrides["config_explosion." + key.substr(kExplosionPrefix.size())] = text;
    return e;
}

}  // namespace

// Covers damage_multipliers and part_main_body too, which apply_body_material leaves alone;
// without this a reused index would inherit them.
void BodyTables::forget(int body) {
    materials.erase(body);
    collision_explosions.erase(body);
    collision_splashes.erase(body);
    impact_sounds.erase(body);
    damage_multipliers.erase(body);
    part_main_body.erase(body);
}

int BodyTables::material_of(int body) const {
    const auto it = materials.find(body);
    return it == materials.end() ? -1 : it->second;
}

int body_material_of(const BodyTables& t, int body, float slot_material_plus_one) {
    const int m = t.material_of(body);
    if (m >= 0) return m;
    // A word the GPU never wrote as a material (NaN, far out of range) names none.
    if (!(std::fabs(slot_material_plus_one) < 1e9f)) return -1;
    // A slot value of 8 gives material 7 and 0 gives -1; the bound above also keeps the rounded
    // value within int.
    return int(std::lround(slot_material_plus_one)) - 1;
}

void apply_body_material(BodyTables& t, RigidBodyTable& table, const MaterialTable& materials, int body,
                         const MaterialDef* m, int pixels) {
    t.impact_sounds.erase(body);
    if (m)
        t.materials[body] = m->index;
    else
        t.materials.erase(body);
    // Both are set again below only under a condition, so without the erase a body given a plainer
    // material would keep its old explosion or splash.
    t.collision_explosions.erase(body);
    t.collision_splashes.erase(body);
    const int break_to = break_to_material(materials, m);
    phys::PhysSystem* phys = table.phys;
    // Without a material the body still gets a break target, since break_to_material then goes
    // straight to "rotten_meat".
    if (!m) {
        if (phys) phys->set_sleep_conversion(body, -1, false, break_to);
        return;
    }
    if (phys) phys->set_sleep_conversion(body, m->index, m->prop_int("solid_on_sleep_convert", 0) != 0, break_to);
    if (m->prop_int("solid_on_collision_explode", 0) != 0) t.collision_explosions[body] = collision_explosion_of(*m);
    if (const auto splash = m->props.find("solid_on_collision_material"); splash != m->props.end()) {
        const MaterialDef* with = materials.find(splash->second);
        const double power = m->prop_float("solid_on_collision_splash_power", 0);
        // A splash needs both a known material and a positive power; otherwise the body has no
        // entry at all.
        if (with && power > 0) t.collision_splashes[body] = {power, with->index, pixels};
    }
    if (m->prop_int("solid_go_through_sand", 0) != 0) table.set_sink(body);
    // Unlike the explosion and the splash, the sound entry exists for every body that has a
    // material, even when it names no event.
    BodyImpactSound& sound = t.impact_sounds[body];
    sound.event = m->prop_text("audio_physics_material_solid", "");
    sound.size_multiplier = m->prop_float("audio_size_multiplier", 1);
    sound.weight = float(pixels) / 100.0f;
    sound.soft = m->prop_int("audio_is_soft", 0) != 0;
    sound.last_frame = -100;
}

}  // namespace kr
