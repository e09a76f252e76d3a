// Compiling a projectile kind from an entity template.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/wak.h"
#include "entities/sprite_frames.h"
#include "spells/projectile_kinds.h"
#include "spells/sprite_cache.h"
#include "spells/template_attrs.h"
#include "spells/template_readers.h"

namespace kr {

namespace {

// Added to a kind's load_this_entity list once per unit of electricity_count.
constexpr const char* kElectricityFile = "data/entities/misc/electricity.xml";

// The position in the table is the number returned, so the order of the names must not change:
// "BLOOD_SPRAY" gives 3. Text that matches no name, the empty one included, gives back the
// caller's value.
int32_t ragdoll_fx_number(const std::string& text, int32_t unchanged) {
    static const char* const names[] = {"NONE",
                                        "NORMAL",
                                        "BLOOD_EXPLOSION",
                                        "BLOOD_SPRAY",
                                        "FROZEN",
                                        "CONVERT_TO_MATERIAL",
                                        "CUSTOM_RAGDOLL_ENTITY",
                                        "DISINTEGRATED",
                                        "NO_RAGDOLL_FILE",
                                        "PLAYER_RAGDOLL_CAMERA"};
    for (int32_t i = 0; i < int32_t(std::size(names)); ++i)
        if (text == names[i]) return i;
    return unchanged;
}

// Any other text, the empty one included, gives 0. The value 2 is what makes compile_template go
// on to read the verlet chain.
int32_t projectile_type_number(const std::string& text) {
    if (text == "LIGHTNING") return 1;
    if (text == "VERLET") return 2;
    if (text == "MATERIAL_PARTICLE") return 3;
    return 0;
}

// Space characters only are stripped from both ends.
std::string strip_spaces(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    // Text that is empty or only spaces has no first character to keep; without this return,
    // substr would throw on the npos start.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Only raises flags, so a tag that is absent leaves its flag as it was. Pieces are compared whole
// after the spaces are stripped, so "my_projectile" does not count as "projectile".
void read_tags(const std::string& tags, ProjectileKind& kind) {
    size_t start = 0;
    // For "projectile,orbit_projectile" (27 characters) the pieces end at 10 and 27, and start
    // moves from 0 to 11 to 28, which ends the loop. Because size itself is still allowed, a text
    // that ends in a comma yields one last empty piece, which matches nothing.
    while (start <= tags.size()) {
        size_t end = tags.find(',', start);
        if (end == std::string::npos) end = tags.size();
        const std::string piece = strip_spaces(tags.substr(start, end - start));
        if (piece == "projectile") kind.tagged_projectile = true;
        if (piece == "orbit_projectile") kind.orbit = true;
        start = end + 1;
    }
}

bool has(const EntityDef& def, const char* type) { return def.first_component(type) != nullptr; }

// A breakable physics body explodes with its ExplodeOnDamageComponent's settings
// once its impact speed exceeds what its hit points stand.
void read_physics_explosion(const EntityDef& def, ComponentDef& projectile, ProjectileKind& kind) {
    // Works on the caller's copy of the ProjectileComponent, so the merged explosion settings
    // reach the later readers while the template definition stays unchanged.
    const ComponentDef* collision = def.first_component("PhysicsBodyCollisionDamageComponent");
    const ComponentDef* damage_model = def.first_component("DamageModelComponent");
    const ComponentDef* explode = def.first_component("ExplodeOnDamageComponent");
    // All four components are needed; with one absent, the projectile keeps its own explosion
    // settings and no break speed is set.
    if (!has(def, "PhysicsBodyComponent") || !collision || !damage_model || !explode) return;
    // Written as a negated comparison so that a NaN percentage is turned away together with 0 and
    // negative ones.
    if (!(component_def_float(explode, "explode_on_death_percent", 1) > 0)) return;
    const float multiplier = component_def_float(collision, "damage_multiplier", 0.016667f);
    // The speed at which the impact damage equals the hit points: 1 hp at the fallback multiplier
    // 0.016667 gives about 60. A multiplier of 0 or less would make the division meaningless, so
    // it gives a speed too high to reach in practice.
    const float break_speed = multiplier > 0 ? component_def_float(damage_model, "hp", 1) / multiplier : 1e9f;
    // The larger value wins, since an impact must pass the component's own speed threshold as
    // well: a break speed of 30 with a threshold of 60 gives 60.
    kind.physics_explode_speed = std::max(break_speed, component_def_float(collision, "speed_threshold", 60));
    // Only attributes present on the ExplodeOnDamageComponent overwrite the copy; explosion
    // settings it does not name remain those of the projectile.
    for (const auto& [name, value] : explode->attrs)
        if (name.starts_with("config_explosion.")) projectile.attrs[name] = value;
    // read_explosion later reads this attribute, which is how the merged body comes to count as
    // exploding.
    projectile.attrs["on_death_explode"] = "1";
}

// Both pointers may be null: compile_template calls this before it knows whether the template is a
// projectile, and read_non_projectile then corrects the values that do not suit one that is not.
void read_projectile_basics(const ComponentDef* p, const ComponentDef* v, ProjectileKind& kind) {
    // Template speeds are per second and the kind's are per tick at 60 ticks a second, so 300
    // becomes 5.
    kind.speed_min = component_def_float(p, "speed_min", 300) / 60.0f;
    kind.speed_max = component_def_float(p, "speed_max", 300) / 60.0f;
    // The projectile damage type and the plain damage add up: 0.5 and 0.2 give 0.7.
    kind.damage = component_def_float(p, "damage_by_type.projectile", 0) + component_def_float(p, "damage", 0.1f);
    for (size_t i = 0; i < kDamageTypeNames.size(); ++i)
        kind.damage_by_type[i] =
            component_def_float(p, ("damage_by_type." + std::string(kDamageTypeNames[i])).c_str(), 0);
    kind.lifetime = template_whole(p, "lifetime", 60);
    kind.on_collision_die = template_flag(p, "on_collision_die", 1);
    kind.collide_with_world = template_flag(p, "collide_with_world", 1);
    kind.collide_with_entities = template_flag(p, "collide_with_entities", 1);
    kind.penetrate_entities = template_flag(p, "penetrate_entities", 0);
    // At least 1, so a template's 0 or negative interval becomes every frame.
    kind.damage_every_x_frames = std::max(1, template_whole(p, "damage_every_x_frames", 2));
    kind.bounces_left = template_whole(p, "bounces_left", 0);
    kind.die_on_liquid_collision = template_flag(p, "die_on_liquid_collision", 0);
    kind.displace_liquid = template_flag(v, "displace_liquid", 1);
}

// A thrown body, item or creature: no projectile settings of its own.
void read_non_projectile(const EntityDef& def, ProjectileKind& kind) {
    // Must run after read_projectile_basics, whose fallbacks would otherwise give a thrown body
    // projectile damage, death on collision and a launch speed.
    kind.no_projectile_component = true;
    if (has(def, "AnimalAIComponent") || has(def, "PhysicsAIComponent") || has(def, "WormAIComponent")) {
        kind.has_ai = true;
        kind.needs_cpu_twin = true;
    }
    kind.damage = 0;
    kind.on_collision_die = false;
    // A template with a SetStartVelocityComponent keeps the speeds from read_projectile_basics;
    // without one, the kind has no launch speed of its own.
    if (!has(def, "SetStartVelocityComponent")) {
        kind.speed_min = 0;
        kind.speed_max = 0;
        kind.gravity_y = 0;
    }
    // Replaces the lifetime that read_projectile_basics set without a ProjectileComponent to read
    // from.
    if (const ComponentDef* life = def.first_component("LifetimeComponent"))
        kind.lifetime = template_whole(life, "lifetime", 60);
    // Converted from per second to per tick like the launch speeds: a min_speed of 60 becomes 1.
    if (const ComponentDef* die = def.first_component("DieIfSpeedBelowComponent"))
        kind.die_below_speed = component_def_float(die, "min_speed", 0) / 60.0f;
}

// Has to see the projectile after read_physics_explosion has merged into it. With a null pointer
// the numeric and flag settings take the fallbacks given here, while the two text settings keep
// what the kind already holds.
void read_explosion(const ComponentDef* p, ProjectileKind& kind) {
    // Either cause of death is enough; the kind does not record which of the two was set.
    kind.explodes = template_flag(p, "on_death_explode", 0) || template_flag(p, "on_lifetime_out_explode", 0);
    const float radius = component_def_float(p, "config_explosion.explosion_radius", 20);
    // A negative, infinite or NaN radius becomes 0. The damage below is only tested for being
    // finite, so a negative damage passes through.
    kind.explosion_radius = std::isfinite(radius) && radius >= 0 ? radius : 0;
    const float damage = component_def_float(p, "config_explosion.damage", 5);
    kind.explosion_damage = std::isfinite(damage) ? damage : 0;
    kind.hole_enabled = template_flag(p, "config_explosion.hole_enabled", 1);
    // component_def_value takes a reference, so a null projectile must be skipped here. A
    // projectile that does not name a material gets "fire".
    if (p) kind.create_cell_material = component_def_value(*p, "config_explosion.create_cell_material", "fire");
    kind.create_cell_probability = component_def_float(p, "config_explosion.create_cell_probability", 5);
    kind.max_durability_to_destroy = component_def_float(p, "config_explosion.max_durability_to_destroy", 10);
    kind.stains_enabled = template_flag(p, "config_explosion.stains_enabled", 1);
    kind.stains_radius = component_def_float(p, "config_explosion.stains_radius", 0);
    kind.physics_explosion_power_min = component_def_float(p, "config_explosion.physics_explosion_power.min", 0);
    kind.physics_explosion_power_max = component_def_float(p, "config_explosion.physics_explosion_power.max", 0.2f);
    kind.physics_multiplier_ragdoll_force =
        component_def_float(p, "config_explosion.physics_multiplier_ragdoll_force", 1);
    kind.ray_energy = component_def_float(p, "config_explosion.ray_energy", 20000);
    kind.audio_enabled = template_flag(p, "config_explosion.audio_enabled", 1);
    // Looked up before it is read, so a projectile without the attribute leaves the kind's event
    // name alone.
    if (p && p->attrs.count("config_explosion.audio_event_name"))
        kind.audio_event_name = p->attrs.at("config_explosion.audio_event_name");
    kind.audio_liquid_amount_normalized = component_def_float(p, "config_explosion.audio_liquid_amount_normalized", 0);
    // The explosion's knockback and the projectile's own are separate attributes: the
    // config_explosion one is stored here, the one without the prefix in knockback_force further
    // down.
    kind.explosion_knockback_force = component_def_float(p, "config_explosion.knockback_force", 1);
    kind.damage_mortals = template_flag(p, "config_explosion.damage_mortals", 1);
    kind.explosion_dont_damage_shooter = template_flag(p, "explosion_dont_damage_shooter", 0);
    kind.not_scaled_by_gamefx = template_flag(p, "config_explosion.not_scaled_by_gamefx", 0);
    kind.knockback_force = component_def_float(p, "knockback_force", 0);
    kind.blood_count_multiplier = component_def_float(p, "blood_count_multiplier", 1);
    kind.ragdoll_force_multiplier = component_def_float(p, "ragdoll_force_multiplier", 0.025f);
}

// Called only for templates with a ProjectileComponent; other kinds keep the initial values of
// these fields.
void read_collision_extras(const ComponentDef& p, ProjectileKind& kind) {
    kind.penetrate_world = template_flag(&p, "penetrate_world", 0);
    kind.penetrate_world_velocity_coeff = component_def_float(&p, "penetrate_world_velocity_coeff", 0.6f);
    kind.ground_penetration_coeff = component_def_float(&p, "ground_penetration_coeff", 0);
    kind.ground_penetration_max_durability_to_destroy =
        template_whole(&p, "ground_penetration_max_durability_to_destroy", 0);
    kind.bounce_energy = component_def_float(&p, "bounce_energy", 0.5f);
    kind.bounce_always = template_flag(&p, "bounce_always", 0);
    kind.bounce_at_any_angle = template_flag(&p, "bounce_at_any_angle", 0);
    kind.on_collision_remove_projectile = template_flag(&p, "on_collision_remove_projectile", 0);
    kind.die_on_low_velocity = template_flag(&p, "die_on_low_velocity", 0);
    // Stored in the template's unit, without the division by 60 that speed_min and speed_max get.
    kind.die_on_low_velocity_limit = component_def_float(&p, "die_on_low_velocity_limit", 50);
    kind.physics_impulse_coeff = component_def_float(&p, "physics_impulse_coeff", 300);
    kind.damage_scaled_by_speed = template_flag(&p, "damage_scaled_by_speed", 0);
    kind.damage_scale_max_speed = component_def_float(&p, "damage_scale_max_speed", 0);
    kind.lifetime_randomness = template_whole(&p, "lifetime_randomness", 0);
    kind.bounce_fx_file = component_def_value(p, "bounce_fx_file", "");
    // With the flag off, neither field is read, so a spawn_entity written in the template has no
    // effect on the kind.
    if (template_flag(&p, "on_collision_spawn_entity", 1)) {
        kind.spawn_entity = component_def_value(p, "spawn_entity", "");
        kind.spawn_entity_is_projectile = template_flag(&p, "spawn_entity_is_projectile", 0);
    }
    const std::string type = component_def_value(p, "projectile_type", "");
    kind.projectile_type = projectile_type_number(type);
    // The MATERIAL_PARTICLE type takes the emission settings even when the flag is off. The text
    // is compared instead of the number, but both come from the same attribute.
    if (template_flag(&p, "on_death_emit_particle", 0) || type == "MATERIAL_PARTICLE") {
        kind.on_death_emit_particle_type = component_def_value(p, "on_death_emit_particle_type", "");
        kind.on_death_emit_particle_count = template_whole(&p, "on_death_emit_particle_count", 1);
    }
}

void read_verlet_chain(const Wak& archive, EntityDefCache& definitions, const EntityDef& def, ProjectileKind& kind) {
    // The damage and force settings sit on the projectile entity itself, whereas the points and
    // their pictures come from a child entity below.
    if (const ComponentDef* w = def.first_component("VerletWeaponComponent")) {
        kind.verlet_damage_radius = component_def_float(w, "damage_radius", 5);
        kind.verlet_damage_min_step = component_def_float(w, "damage_min_step", 0.01f);
        kind.verlet_damage_max = component_def_float(w, "damage_max", 1);
        kind.verlet_damage_coeff = component_def_float(w, "damage_coeff", 1);
        kind.verlet_impulse_coeff = component_def_float(w, "impulse_coeff", 1);
        kind.verlet_fade_duration_frames = template_whole(w, "fade_duration_frames", 10);
        kind.verlet_physics_force_radius = component_def_float(w, "physics_force_radius", 3);
        kind.verlet_physics_impulse_coeff = component_def_float(w, "physics_impulse_coeff", 1);
    }
    for (const ChildDef& child_ref : def.children) {
        // A child whose definition cannot be had is passed over in the same way as one without the
        // physics component.
        const EntityDef* child = definitions.get(child_ref.key);
        const ComponentDef* physics = child ? child->first_component("VerletPhysicsComponent") : nullptr;
        if (!physics) continue;
        // Held to 2 to 16 points: a template's 1 becomes 2 and its 40 becomes 16.
        kind.verlet_num_points = std::clamp(template_whole(physics, "num_points", 2), 2, 16);
        kind.verlet_resting_distance = component_def_float(physics, "resting_distance", 2);
        kind.verlet_stiffness = component_def_float(physics, "stiffness", 1);
        kind.verlet_velocity_dampening = component_def_float(physics, "velocity_dampening", 0.99f);
        kind.verlet_liquid_damping = component_def_float(physics, "liquid_damping", 0.7f);
        kind.verlet_collide_with_cells = template_flag(physics, "collide_with_cells", 1);
        // Each SpriteComponent of the child adds an entry, whether or not its image loads.
        // Disabled ones are not filtered out here, unlike in read_sprite.
        for (const ComponentDef* s : child->components_of_type("SpriteComponent")) {
            VerletSprite sprite;
            load_sprite_frames_sized(archive, component_def_value(*s, "image_file", ""),
                                     component_def_value(*s, "rect_animation", ""), sprite.pixels, sprite.width,
                                     sprite.height);
            sprite.offset_x = component_def_float(s, "offset_x", 0);
            sprite.offset_y = component_def_float(s, "offset_y", 0);
            kind.verlet_sprites.push_back(std::move(sprite));
        }
        // Set only once a child with the physics component is found, so a VERLET projectile
        // without such a child is left without a chain. The return makes the first such child the
        // only one used.
        kind.verlet_chain = true;
        return;
    }
}

// Moves the pixels out of the frames, so the caller must not use them afterwards.
void take_sprite(SpriteFrames&& frames, ProjectileKind& kind) {
    kind.sprite_pixels = std::move(frames.pixels);
    kind.sprite_width = frames.width;
    kind.sprite_height = frames.height;
    kind.sprite_frame_count = frames.frames;
    kind.sprite_frame_wait = frames.ticks;
}

// The kind's own picture: the first enabled SpriteComponent that loads, else
// the first physics shape image that loads, tinted with its material.
void read_sprite(const Wak& archive, const SpriteCache* sprites, const EntityDef& def, ProjectileKind& kind) {
    // A disabled sprite or one that fails to load passes the turn to the next. When nothing loads
    // in either loop, the kind's pixels stay untouched and compile_template derives no colour from
    // them.
    for (const ComponentDef* s : def.components_of_type("SpriteComponent")) {
        if (!template_enabled(*s)) continue;
        SpriteFrames frames;
        if (!load_sprite_frames(archive, component_def_value(*s, "image_file", ""),
                                component_def_value(*s, "rect_animation", ""), frames))
            continue;
        take_sprite(std::move(frames), kind);
        return;
    }
    for (const ComponentDef* shape : def.components_of_type("PhysicsImageShapeComponent")) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        if (!load_sprite_frames_sized(archive, component_def_value(*shape, "image_file", ""), "", pixels, width,
                                      height))
            continue;
        const std::string material = component_def_value(*shape, "material", "");
        // Tinting needs the cache, its colour function and a named material; if one is absent, the
        // image is used in its own colours.
        if (sprites && sprites->material_colour && !material.empty())
            tint_pixels(pixels, sprites->material_colour(material));
        kind.sprite_pixels = std::move(pixels);
        kind.sprite_width = width;
        kind.sprite_height = height;
        // A shape image is a single still picture, so no frame wait is set.
        kind.sprite_frame_count = 1;
        return;
    }
}

}  // namespace

// Fills the kind in an order that matters: general settings first, then the overrides for
// non-projectiles, orbiting projectiles and physics bodies, and the colour last because it comes
// from the loaded picture. The kind should be a fresh one: several readers only raise flags or
// append to lists, so values from an earlier compile would remain.
void ProjectileKinds::compile_template(const EntityDef& def, ProjectileKind& kind) {
    kind.file = def.key;
    read_tags(def.tags, kind);
    // Disabled components are left out of the count. One enabled VelocityComponent sets
    // single_velocity, two or more set the multi flag if the template is tagged as a projectile,
    // and none sets neither.
    const int velocities = int(std::count_if(def.components.begin(), def.components.end(), [](const ComponentDef& c) {
        return c.type == "VelocityComponent" && template_enabled(c);
    }));
    kind.single_velocity = velocities == 1;
    kind.multi_velocity_projectile = kind.tagged_projectile && velocities >= 2;

    // The projectile's settings, with a breakable body's explosion merged in.
    ComponentDef projectile;
    // From here on, p is either null or points to the local copy, so the readers below see the
    // merged explosion settings without the shared definition being altered.
    const ComponentDef* p = def.first_component("ProjectileComponent");
    if (p) {
        projectile = *p;
        read_physics_explosion(def, projectile, kind);
        p = &projectile;
    }
    const ComponentDef* v = def.first_component("VelocityComponent");
    read_projectile_basics(p, v, kind);
    kind.no_sprite_component = !has(def, "SpriteComponent");
    if (p) {
        kind.load_this_entity = component_def_value(*p, "config_explosion.load_this_entity", "");
        // Builds a comma-separated list: "a.xml" with a count of 2 becomes "a.xml" followed by the
        // electricity file twice. An empty list gets no leading comma, and a count of 0 or less
        // adds nothing.
        for (int32_t i = 0, n = template_whole(p, "config_explosion.electricity_count", 0); i < n; ++i) {
            if (!kind.load_this_entity.empty()) kind.load_this_entity += ",";
            kind.load_this_entity += kElectricityFile;
        }
    } else {
        read_non_projectile(def, kind);
    }
    read_homing(def, kind);
    kind.gpu_lua_mode = gpu_lua_enabled && template_runs_gpu_lua(def) ? 2 : 0;
    // Needs the Lua mode decided just above. It only raises the flag, so a twin that
    // read_non_projectile asked for on account of an AI component is kept.
    if (template_needs_cpu_twin(def, kind.gpu_lua_mode != 0)) kind.needs_cpu_twin = true;
    // The entities named by the projectile and the template's hit effect components go into the
    // same list, the named ones first.
    if (p) append_game_effect_entries(component_def_value(*p, "damage_game_effect_entities", ""), kind.hit_effects);
    append_hit_effect_components(def, kind.hit_effects);

    kind.friendly_fire = template_flag(p, "friendly_fire", 0);
    kind.dont_hit_player = template_flag(p, "dont_hit_player", 0);
    kind.collide_with_shooter_frames = template_whole(p, "collide_with_shooter_frames", -1);
    // Comes after the three reads because an orbiting projectile overrides whatever its template
    // says about them.
    if (kind.orbit) {
        kind.friendly_fire = true;
        kind.dont_hit_player = false;
        kind.collide_with_shooter_frames = 6;
    }
    kind.has_physics_body = has(def, "PhysicsBodyComponent");
    // Overrides the on_collision_die read earlier, whose fallback is on; a physics body would
    // otherwise die at its first contact.
    if (kind.has_physics_body) kind.on_collision_die = false;

    read_explosion(p, kind);
    // An absent attribute or an unknown name leaves the kind's initial effect in place.
    if (p && p->attrs.count("ragdoll_fx_on_collision"))
        kind.ragdoll_fx = ragdoll_fx_number(p->attrs.at("ragdoll_fx_on_collision"), kind.ragdoll_fx);
    kind.mass = component_def_float(v, "mass", 0.05f);
    if (p) {
        kind.direction_random_rad = component_def_float(p, "direction_random_rad", 0);
        read_collision_extras(*p, kind);
        // projectile_type has just been set by read_collision_extras, so this test must stay below
        // that call.
        if (kind.projectile_type == 2) read_verlet_chain(archive, definitions, def, kind);
    }
    if (v) {
        // Gravity is per second squared in the template and per tick squared in the kind, hence 60
        // times 60: 400 becomes about 0.111.
        kind.gravity_y = component_def_float(v, "gravity_y", 400) / 3600.0f;
        kind.air_friction = component_def_float(v, "air_friction", 0.55f);
        kind.liquid_drag = component_def_float(v, "liquid_drag", 1);
        kind.gravity_x = component_def_float(v, "gravity_x", 0) / 3600.0f;
        kind.terminal_velocity = component_def_float(v, "terminal_velocity", 1000);
        kind.apply_terminal_velocity = template_flag(v, "apply_terminal_velocity", 1);
    } else {
        // Without a VelocityComponent nothing pulls the kind down; the other motion fields keep
        // their initial values.
        kind.gravity_y = 0;
    }

    read_sprite(archive, sprite_cache, def, kind);
    // The picture above is read even without a cache, but lights, emitters and the muzzle flash
    // need one.
    if (sprite_cache) {
        read_lights_and_emitters(*sprite_cache, def, kind);
        if (p && p->attrs.count("muzzle_flash_file"))
            if (const EntityDef* flash = definitions.get(p->attrs.at("muzzle_flash_file")))
                read_sprite_anim(*sprite_cache, *flash, kind.muzzle_flash_anim);
    }
    // Only the first width times height pixels are averaged, so a 10 by 6 picture with several
    // frames uses 60 of them. The smaller of the two sizes keeps the read inside the buffer, and
    // widening before the multiplication avoids int overflow.
    if (!kind.sprite_pixels.empty()) {
        const size_t frame =
            std::min(kind.sprite_pixels.size(), size_t(kind.sprite_width) * size_t(kind.sprite_height));
        kind.colour = average_opaque_colour(kind.sprite_pixels.data(), frame, kind.colour);
    }
}

}  // namespace kr
