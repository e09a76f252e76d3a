/*
 * Translates the components of an entity template into the homing, light, explosion, emitter and
 * sprite fields of a projectile kind. Attributes are read through the template helpers, while
 * pictures, explosion animations and material looks come from the SpriteCache, whose material
 * lookups may be unset. Results are written into the caller's object, so reading a second template
 * overwrites some fields, keeps others and appends emitters.
 */
#include "spells/template_readers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "spells/sprite_cache.h"
#include "spells/template_attrs.h"

namespace kr {

namespace {

// Each listed tag has a bit of its own; the match is exact, and an unlisted tag gives 0.
uint32_t target_tag_bit(const std::string& tag) {
    if (tag == "mortal") return 512;
    if (tag == "prey") return 1024;
    if (tag == "homing_target") return 2048;
    if (tag == "player_unit") return 4096;
    return 0;
}

// An image_file with "$[n...]" names the n-th picture of a numbered set.
std::string expand_numbered_file(std::string file) {
    if (file.size() <= 1) return file;
    const size_t open = file.find("$[");
    if (open == std::string::npos) return file;
    const size_t close = file.find(']', open + 2);
    if (close == std::string::npos) return file;
    // atoi stops at the first character that is not a digit, so "fire_$[1-3].png" becomes
    // "fire_1.png". Only the first "$[...]" is replaced.
    const int first = std::atoi(file.c_str() + open + 2);
    return file.replace(open, close - open + 1, std::to_string(first));
}

// The explosion settings of a projectile: its ProjectileComponent's attributes,
// with those of the ExplodeOnDamageComponent of a breakable physics body over them.
std::map<std::string, std::string> explosion_attrs(const EntityDef& def, const ComponentDef& projectile) {
    std::map<std::string, std::string> attrs = projectile.attrs;
    const ComponentDef* explode = def.first_component("ExplodeOnDamageComponent");
    // All three body components must be present besides the explosion one; otherwise the
    // projectile's own attributes are returned unchanged.
    if (explode && def.first_component("PhysicsBodyComponent") &&
        def.first_component("PhysicsBodyCollisionDamageComponent") && def.first_component("DamageModelComponent")) {
        static const std::string prefix = "config_explosion.";
        // Only names with something after the prefix are copied. They replace a projectile
        // attribute of the same name, and the projectile's other attributes stay.
        for (const auto& [name, value] : explode->attrs)
            if (name.size() > prefix.size() && name.starts_with(prefix)) attrs[name] = value;
    }
    return attrs;
}

EmitterSpec emitter_of(SpriteCache& sprites, const ComponentDef& c) {
    EmitterSpec e;
    e.material = component_def_value(c, "emitted_material_name", "");
    const bool has_material = !e.material.empty();
    // Without a material name there is nothing to create in the grid, so such an emitter stays
    // cosmetic even with create_real_particles set.
    e.real_particles = template_flag(&c, "create_real_particles", 0) && has_material;
    e.emit_only_if_there_is_space = template_flag(&c, "emit_only_if_there_is_space", 0);
    e.colour = 0xFFFFFFFFu;
    // White remains when there is no material, no lookup, or the lookup returns 0.
    if (sprites.material_colour && has_material)
        if (const uint32_t colour = sprites.material_colour(e.material)) e.colour = colour;
    // Must be settled before the alpha step below, which branches on it. Without a material or a
    // lookup the particle counts as glowing.
    e.glows = sprites.material_glows && has_material ? sprites.material_glows(e.material) : true;
    e.area_circle_radius_min = component_def_float(&c, "area_circle_radius.min", 0);
    e.area_circle_radius_max = component_def_float(&c, "area_circle_radius.max", 0);
    if (sprites.material_alpha && has_material) {
        const float alpha = sprites.material_alpha(e.material);
        // A material that does not glow carries its alpha as a whole number from 0 to 255: 0.5
        // gives 127.5, which rounds to 128.
        if (!e.glows) e.alpha = int32_t(std::lround(double(std::clamp(alpha, 0.0f, 1.0f)) * 255.0));
        // A glowing cosmetic particle is dimmed through its colour instead of e.alpha, unless
        // render_ultrabright asks for full strength.
        if (!e.real_particles && e.glows && !template_flag(&c, "render_ultrabright", 0))
            e.colour = scale_rgb(e.colour, alpha);
    }
    e.is_trail = template_flag(&c, "is_trail", 0);
    e.draw_as_long = template_flag(&c, "draw_as_long", 0);
    e.fade_based_on_lifetime = template_flag(&c, "fade_based_on_lifetime", 0);
    e.collide_with_grid = template_flag(&c, "collide_with_grid", 1);
    e.cosmetic_force_create = template_flag(&c, "cosmetic_force_create", 1);
    e.trail_gap = component_def_float(&c, "trail_gap", 0);
    e.velocity_always_away_from_center = component_def_float(&c, "velocity_always_away_from_center", 0);
    e.attractor_force = component_def_float(&c, "attractor_force", 0);
    e.delay_frames = std::max(0, template_whole(&c, "delay_frames", 0));
    // Template speeds are per second and the kind's are per frame at 60 frames a second, so 120
    // becomes 2.
    e.x_vel_min = component_def_float(&c, "x_vel_min", 0) / 60.0f;
    e.x_vel_max = component_def_float(&c, "x_vel_max", 0) / 60.0f;
    e.y_vel_min = component_def_float(&c, "y_vel_min", 0) / 60.0f;
    e.y_vel_max = component_def_float(&c, "y_vel_max", 0) / 60.0f;
    // Acceleration is divided by 60 twice, once for each power of time: 360 becomes 0.1 per frame
    // squared.
    e.gravity_y = component_def_float(&c, "gravity.y", 0) / 3600.0f;
    e.count_min = template_whole(&c, "count_min", 1);
    // The maximum is raised to the minimum so the range is never inverted: count_min 5 without a
    // count_max gives 5 to 5, not 5 to 1.
    e.count_max = std::max(e.count_min, template_whole(&c, "count_max", 1));
    // Seconds to frames: the default of 0.2 gives about 12 frames.
    e.lifetime_min = component_def_float(&c, "lifetime_min", 0.2f) * 60.0f;
    e.lifetime_max = std::max(e.lifetime_min, component_def_float(&c, "lifetime_max", 0.2f) * 60.0f);
    // Both interval ends are kept at 1 frame or more, so 0 or a negative value means every frame.
    e.interval_min = std::max(1, template_whole(&c, "emission_interval_min_frames", 1));
    e.interval_max = std::max(e.interval_min, std::max(1, template_whole(&c, "emission_interval_max_frames", 1)));
    e.airflow_force = component_def_float(&c, "airflow_force", 0) * 0.004f;
    e.x_pos_offset_min = component_def_float(&c, "x_pos_offset_min", 0);
    e.x_pos_offset_max = component_def_float(&c, "x_pos_offset_max", 0);
    e.y_pos_offset_min = component_def_float(&c, "y_pos_offset_min", 0);
    e.y_pos_offset_max = component_def_float(&c, "y_pos_offset_max", 0);
    return e;
}

// Decides whether read_lights_and_emitters keeps an emitter. It must be enabled, emit cosmetic or
// real particles, and have no image_animation_file; is_emitting turns it off only when it is
// exactly "0".
bool emitter_compiles(const ComponentDef& c) {
    if (!template_enabled(c) || component_def_value(c, "is_emitting", "1") == "0") return false;
    if (!template_flag(&c, "emit_cosmetic_particles", 0) && !template_flag(&c, "create_real_particles", 0))
        return false;
    return component_def_value(c, "image_animation_file", "").empty();
}

}  // namespace

void read_homing(const EntityDef& def, ProjectileKind& kind) {
    for (const ComponentDef* c : def.components_of_type("HomingComponent")) {
        // Tested inside the loop, so it both respects homing set by an earlier template and ends
        // the loop once a component below has set it.
        if (kind.homing) return;
        if (!template_enabled(*c)) continue;
        kind.homing = true;
        kind.detect_distance = component_def_float(c, "detect_distance", 150);
        kind.homing_velocity_multiplier = component_def_float(c, "homing_velocity_multiplier", 0.9f);
        kind.homing_targeting_coeff = component_def_float(c, "homing_targeting_coeff", 160);
        kind.max_turn_rate = component_def_float(c, "max_turn_rate", 0.05f);
        kind.just_rotate_towards_target = template_flag(c, "just_rotate_towards_target", 0);
        kind.target_who_shot = template_flag(c, "target_who_shot", 0);
        kind.predefined_target = template_whole(c, "predefined_target", 0);
        // A missing target_tag counts as "homing_target" and gives 2048, while an unknown tag
        // gives 0.
        kind.target_tags = target_tag_bit(component_def_value(*c, "target_tag", "homing_target"));
    }
}

void read_sprite_anim(SpriteCache& sprites, const EntityDef& def, EffectAnim& anim) {
    for (const ComponentDef* c : def.components_of_type("SpriteComponent")) {
        if (!template_enabled(*c)) continue;
        const SpriteFrames* sprite = sprites.sprite(expand_numbered_file(component_def_value(*c, "image_file", "")),
                                                    component_def_value(*c, "rect_animation", ""));
        // A sprite that can't be found passes the turn to the next SpriteComponent. If none is
        // usable, anim is left as it was.
        if (!sprite) continue;
        anim.sprite = sprite;
        anim.offset_x = static_cast<float>(std::atof(component_def_value(*c, "offset_x", "0").c_str()));
        anim.offset_y = static_cast<float>(std::atof(component_def_value(*c, "offset_y", "0").c_str()));
        // Exact text match, unlike template_flag: "2" or "1.0" does not make it additive.
        anim.additive = component_def_value(*c, "additive", "") == "1";
        anim.frame_wait = 2;
        anim.sprite_colour = average_colour(sprite);
        anim.visible = true;
        return;
    }
}

void read_lights_and_emitters(SpriteCache& sprites, const EntityDef& def, ProjectileKind& kind) {
    // The first enabled light wins and replaces a light read from an earlier template; without
    // one, the kind's light is kept.
    for (const ComponentDef* c : def.components_of_type("LightComponent")) {
        if (!template_enabled(*c)) continue;
        kind.light = {true, template_whole(c, "r", 255), template_whole(c, "g", 255), template_whole(c, "b", 255),
                      component_def_float(c, "radius", 20)};
        break;
    }
    if (const ComponentDef* p = def.first_component("ProjectileComponent")) {
        const float flash_radius = component_def_float(p, "shoot_light_flash_radius", 0);
        // A template without a positive radius leaves an earlier shoot_flash in place.
        if (flash_radius > 0)
            kind.shoot_flash = {true, template_whole(p, "shoot_light_flash_r", 255),
                                template_whole(p, "shoot_light_flash_g", 255),
                                template_whole(p, "shoot_light_flash_b", 255), flash_radius};
        // Replaced for each template that has a ProjectileComponent, so the last one read decides
        // the explosion visual.
        kind.explosion_anim = sprites.explosion_anim(explosion_attrs(def, *p));
    }
    // One enabled additive sprite is enough, and nothing here sets the flag back to false.
    for (const ComponentDef* c : def.components_of_type("SpriteComponent"))
        if (template_enabled(*c) && component_def_value(*c, "additive", "") == "1") kind.additive = true;
    // Emitters accumulate in component order, so reading the same template twice into a kind would
    // double them.
    for (const ComponentDef* c : def.components_of_type("ParticleEmitterComponent"))
        if (emitter_compiles(*c)) kind.emitters.push_back(emitter_of(sprites, *c));
}

}  // namespace kr
