#pragma once
// One kind of projectile as the GPU projectile system and the CPU twins see it:
// motion, damage, collision and bounce rules, explosion, homing, sprite,
// lights, particle emitters, verlet chain and where its scripts run. Speeds are
// cells per tick, accelerations cells per tick squared, colours 0xAARRGGBB.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "entities/sprite_frames.h"

namespace kr {

// One effect applied when a projectile hits.
struct HitEffectEntry {
    std::string effect_hit;  // "LOAD_GAME_EFFECT" for game-effect entities
    std::string value_string;
    std::string condition_effect;
    std::string condition_status;
    float value = 0;
};

// A light the projectile carries, or its muzzle flash.
struct KindLight {
    bool enabled = false;
    int32_t r = 255, g = 255, b = 255;
    float radius = 0;
};

// One particle emitter compiled for the GPU from a ParticleEmitterComponent.
struct EmitterSpec {
    uint32_t colour = 0xFFFFFFFFu;
    bool is_trail = false;
    float trail_gap = 0;
    float velocity_always_away_from_center = 0;
    float attractor_force = 0;
    bool draw_as_long = false;
    float x_vel_min = 0, x_vel_max = 0, y_vel_min = 0, y_vel_max = 0;
    float gravity_y = 0;
    int32_t count_min = 1, count_max = 1;
    float lifetime_min = 10, lifetime_max = 10;
    int32_t interval_min = 1, interval_max = 1;
    int32_t delay_frames = 0;
    float airflow_force = 0;
    float x_pos_offset_min = 0, x_pos_offset_max = 0, y_pos_offset_min = 0, y_pos_offset_max = 0;
    bool fade_based_on_lifetime = true;
    bool collide_with_grid = true;
    bool cosmetic_force_create = true;
    bool real_particles = false;  // real cells of the material rather than cosmetic particles
    bool emit_only_if_there_is_space = false;
    std::string material;
    float area_circle_radius_min = 0, area_circle_radius_max = 0;
    bool glows = true;
    int32_t alpha = 255;
};

// One picture of a verlet chain; no pixels and size 0 when it failed to load.
struct VerletSprite {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    float offset_x = 0, offset_y = 0;
};

// A one-shot effect animation (explosion, muzzle flash).
struct EffectAnim {
    const SpriteFrames* sprite = nullptr;  // held by the sprite cache; none for a sparks-only effect
    float radius = 0;
    float camera_shake = 0;
    bool sparks_enabled = false;
    bool material_sparks_enabled = false;
    bool light_enabled = false;
    int32_t sparks_count_min = 0, sparks_count_max = 0;
    int32_t material_sparks_count_min = 0, material_sparks_count_max = 0;
    uint32_t sprite_colour = 0xFFFFB040u;
    uint32_t cell_colour = 0;
    float offset_x = -1.0f, offset_y = -1.0f;  // negative: the sprite's own offset
    bool additive = false;
    uint32_t light_colour = 0xFFFFD9B4u;
    float light_radius = 0;
    int32_t light_fade_frames = 5;
    uint32_t spark_colour = 0xFFFFC060u;
    int32_t frame_wait = 0;  // 0: the sprite's own frame wait
    bool visible = false;    // a sprite, sparks or material sparks to show
};

// Index of the damage types in ProjectileKind::damage_by_type.
inline constexpr std::array<const char*, 12> kDamageTypeNames = {"melee",   "electricity", "fire",        "ice",
                                                                 "slice",   "drill",       "radioactive", "poison",
                                                                 "healing", "curse",       "holy",        "explosion"};

// A kind that was never compiled keeps these values; the compiler's defaults for
// absent template attributes differ in places.
struct ProjectileKind {
    float speed_min = 10.0f;
    float speed_max = 10.0f;
    float damage = 0.1f;
    std::array<float, 12> damage_by_type{};
    int32_t lifetime = 60;
    float gravity_y = 0.05f;
    float air_friction = 0;
    bool on_collision_die = true;
    int32_t bounces_left = 0;
    bool friendly_fire = false;
    bool orbit = false;
    bool dont_hit_player = false;
    int32_t collide_with_shooter_frames = 0;
    std::vector<HitEffectEntry> hit_effects;
    std::string file;       // key text of the template the kind was compiled from
    std::string modifiers;  // modifier text applied; empty for a plain kind
    bool needs_cpu_twin = false;
    int32_t gpu_lua_mode = 0;  // 2: runs the GPU Lua program
    bool tagged_projectile = false;
    bool single_velocity = false;
    bool multi_velocity_projectile = false;
    bool collide_with_world = true;
    bool collide_with_entities = true;
    bool penetrate_entities = false;
    int32_t damage_every_x_frames = 2;
    bool homing = false;
    float detect_distance = 150;
    float homing_velocity_multiplier = 0.9f;
    float homing_targeting_coeff = 160;
    float max_turn_rate = 0.05f;
    bool just_rotate_towards_target = false;
    bool target_who_shot = false;
    int32_t predefined_target = 0;
    int32_t homing_target_code = 0;  // set only on retyped copies bound to one target
    uint32_t target_tags = 2048;
    bool no_projectile_component = false;
    float die_below_speed = 0;
    std::string load_this_entity;  // comma-separated files loaded where it explodes
    bool no_sprite_component = false;
    bool die_on_liquid_collision = false;
    float liquid_drag = 1.0f;
    bool displace_liquid = true;
    bool has_physics_body = false;
    bool has_ai = false;
    float physics_explode_speed = 0;
    bool explodes = false;
    float explosion_radius = 0;
    float explosion_damage = 0;
    float max_durability_to_destroy = 8.0f;
    float ray_energy = 20000;
    bool stains_enabled = true;
    float stains_radius = 0;
    float explosion_knockback_force = 1.0f;
    bool damage_mortals = true;
    bool explosion_dont_damage_shooter = false;
    bool not_scaled_by_gamefx = false;
    float knockback_force = 0;
    float physics_multiplier_ragdoll_force = 1.0f;
    int32_t ragdoll_fx = 1;
    float blood_count_multiplier = 1.0f;
    float ragdoll_force_multiplier = 0.025f;
    float mass = 0.05f;
    float physics_explosion_power_min = 0;
    float physics_explosion_power_max = 0.2f;
    std::string create_cell_material;
    bool audio_enabled = true;
    std::string audio_event_name;
    float audio_liquid_amount_normalized = 0;
    float create_cell_probability = 0;
    bool hole_enabled = false;
    float direction_random_rad = 0;
    uint32_t colour = 0xFFFFD040u;
    std::vector<uint32_t> sprite_pixels;  // frames of sprite_width x sprite_height stacked top to bottom
    int32_t sprite_width = 0;
    int32_t sprite_height = 0;
    int32_t sprite_frame_count = 1;
    int32_t sprite_frame_wait = 6;
    KindLight light;
    KindLight shoot_flash;
    std::vector<EmitterSpec> emitters;
    EffectAnim explosion_anim;
    EffectAnim muzzle_flash_anim;
    bool additive = false;
    bool penetrate_world = false;
    float penetrate_world_velocity_coeff = 0.6f;
    float ground_penetration_coeff = 0;
    int32_t ground_penetration_max_durability_to_destroy = 0;
    float bounce_energy = 0.5f;
    bool bounce_always = false;
    bool bounce_at_any_angle = false;
    bool on_collision_remove_projectile = false;
    bool die_on_low_velocity = false;
    float die_on_low_velocity_limit = 50;
    float physics_impulse_coeff = 300;
    bool damage_scaled_by_speed = false;
    float damage_scale_max_speed = 0;
    int32_t lifetime_randomness = 0;
    std::string spawn_entity;
    bool spawn_entity_is_projectile = false;
    std::string bounce_fx_file;
    int32_t projectile_type = 0;  // 1 lightning, 2 verlet, 3 material particle
    bool verlet_chain = false;
    int32_t verlet_num_points = 16;
    int32_t verlet_fade_duration_frames = 10;
    float verlet_resting_distance = 4.0f;
    float verlet_stiffness = 1.0f;
    float verlet_velocity_dampening = 0.99f;
    float verlet_liquid_damping = 0.7f;
    bool verlet_collide_with_cells = true;
    float verlet_damage_radius = 5.0f;
    float verlet_damage_min_step = 0.01f;
    float verlet_damage_max = 1.0f;
    float verlet_damage_coeff = 1.0f;
    float verlet_impulse_coeff = 1.0f;
    float verlet_physics_force_radius = 3.0f;
    float verlet_physics_impulse_coeff = 1.0f;
    std::vector<VerletSprite> verlet_sprites;
    std::string on_death_emit_particle_type;
    int32_t on_death_emit_particle_count = 0;
    float gravity_x = 0;
    float terminal_velocity = 1000;
    bool apply_terminal_velocity = true;
};

}  // namespace kr
