// The spawn-time record of an entity: its kind and flags, and the values of its
// character, platforming, AI, damage, hitbox and velocity components converted
// to per-tick units; and the projectiles of ranged creatures.
#include <algorithm>
#include <bit>
#include <cmath>

#include "entities/gpu_entity_table.h"
#include "entities/runtime_routines.h"

namespace kr {

namespace {

constexpr float kTicksPerSecond = 60.0f;
constexpr float kTicksPerSecondSquared = 3600.0f;
constexpr float kPi = 3.1415927f;
constexpr uint32_t kDefaultProjectileColour = 0xFFFFD040u;
constexpr uint32_t kDefaultBloodColour = 0xFFA01010u;

int32_t round_thousandths(float v) { return int32_t(std::lround(double(v) * 1000.0)); }

// The kind of an entity other than the player, with its flags.
struct Classified {
    EntityKind kind = EntityKind::part;
    bool special = false;
    int32_t flags = 0;
};

// The tests form one chain in which the first match decides, so their order matters. An entity
// that matches nothing stays a part, and the special mark is turned into a kind and a flag only at
// the end.
Classified classify(const EntityDef& def, const std::string& file, const ComponentDef* animal_ai,
                    const ComponentDef* character, const ComponentDef* damage, const ComponentDef* hitbox,
                    const ComponentDef* path_finding, int32_t flags) {
    const auto has = [&def](const char* type) { return def.first_component(type) != nullptr; };
    const bool physics_ai = has("PhysicsAIComponent");
    const bool physics_body = has("PhysicsBodyComponent");
    const bool image_shape = has("PhysicsImageShapeComponent");
    const bool projectile = has("ProjectileComponent");
    Classified c;
    c.flags = flags;
    // These components win over everything below, even an animal AI or a character component.
    if (has("WormComponent") || has("BossDragonComponent") || has("LimbBossComponent") || has("GhostComponent")) {
        c.special = true;
    } else if (physics_ai && physics_body && !image_shape && !animal_ai) {
        c.special = true;
    } else if (!animal_ai && !character && damage && projectile && has("VelocityComponent")) {
        c.special = true;
    } else if (physics_ai && image_shape) {
        c.kind = EntityKind::body;
    } else if (!animal_ai && (!damage || file.find("/animals/") == std::string::npos)) {
        // Reached only without an animal AI, and with either no damage model or a file outside
        // "/animals/". Items and physics bodies become bodies; a damage model with a hitbox but no
        // projectile becomes special.
        if (has("ItemComponent") || physics_body || has("PhysicsBody2Component"))
            c.kind = EntityKind::body;
        else if (damage && hitbox && !projectile)
            c.special = true;
    } else {
        // An entity gets here with an animal AI, or with a character or damage model that the
        // branches above let through. The caller has already set can_fly from the animal AI, so
        // path finding is asked only when there is none.
        if (!animal_ai && component_def_float(path_finding, "can_fly", 0) != 0) c.flags |= ent_flag::can_fly;
        c.kind = (c.flags & ent_flag::can_fly) ? EntityKind::flyer : EntityKind::walker;
        // The same physics pair without an animal AI was caught above. Here only the flag is set,
        // not c.special, so the entity keeps its walker or flyer kind and its AI values.
        if (physics_ai && physics_body && !image_shape) c.flags |= ent_flag::special;
    }
    // Special entities are stored as flyers, but can_fly stays as it was passed in, so kind and
    // flag may differ.
    if (c.special) {
        c.kind = EntityKind::flyer;
        c.flags |= ent_flag::special;
    }
    return c;
}

}  // namespace

void widen_box_axes(EntVec4& box) {
    // An axis narrower than 2 is replaced rather than stretched around its centre: 5 to 6 becomes
    // -1 to 1. A reversed pair has a negative width and is replaced too.
    const auto widen = [](float& lo, float& hi) {
        if (hi - lo < 2.0f) {
            lo = -1.0f;
            hi = 1.0f;
        }
    };
    widen(box.x, box.y);
    widen(box.z, box.w);
}

// The kind is settled early because the later blocks choose their fields by it. Several fields are
// written twice, with a general value first and one for the kind afterwards, so the order of the
// blocks matters.
EntityState GpuEntityTable::fill_creature_state(const EntityDef& def, const SpawnEntry& entry, bool is_player) {
    const auto f = [](const ComponentDef* c, const char* key, float def_value) {
        return component_def_float(c, key, def_value);
    };
    EntityState e;
    e.a.x = float(entry.x);
    e.a.y = float(entry.y);

    const ComponentDef* character = def.first_component("CharacterDataComponent");
    const ComponentDef* platforming = def.first_component("CharacterPlatformingComponent");
    const ComponentDef* animal_ai = def.first_component("AnimalAIComponent");
    const ComponentDef* damage = def.first_component("DamageModelComponent");
    const ComponentDef* path_finding = def.first_component("PathFindingComponent");
    const ComponentDef* hitbox = def.first_component("HitboxComponent");
    const ComponentDef* velocity = def.first_component("VelocityComponent");

    if (character) {
        // The box is stored as min x, max x, min y, max y. The character's box takes precedence,
        // and the hitbox counts only without a character component.
        e.box = {f(character, "collision_aabb_min_x", -2), f(character, "collision_aabb_max_x", 2),
                 f(character, "collision_aabb_min_y", -3), f(character, "collision_aabb_max_y", 3)};
        e.hp.w = f(character, "climb_over_y", 4);
    } else if (hitbox) {
        e.box = {f(hitbox, "aabb_min_x", -2), f(hitbox, "aabb_max_x", 2), f(hitbox, "aabb_min_y", -3),
                 f(hitbox, "aabb_max_y", 3)};
    }
    widen_box_axes(e.box);

    // Kept per second because the limits below compare it with other per-second values before
    // dividing. With the defaults, the run speed is min(28, 50) / 60, about 0.467 per tick.
    const float max_x = f(platforming, "velocity_max_x", 50);
    e.mv.x = std::min(f(platforming, "run_velocity", 28), max_x) / kTicksPerSecond;
    e.mv.y = max_x / kTicksPerSecond;
    e.mv.z = f(platforming, "jump_velocity_y", -175) / kTicksPerSecond;
    e.mv.w = f(platforming, "pixel_gravity", 600) / kTicksPerSecondSquared;
    e.ex16.x = f(platforming, "accel_x", 1);
    e.ex16.y = f(platforming, "accel_x_air", 0.1f);
    e.ex17.x = f(platforming, "fly_speed_mult", 0);
    e.ex17.y = f(platforming, "fly_speed_change_spd", 5);
    e.ex17.z = f(platforming, "fly_speed_max_up", 0) / kTicksPerSecond;
    e.ex17.w = f(platforming, "fly_speed_max_down", 0) / kTicksPerSecond;
    // Flying speed is held between velocity_min_x and max_x, where the lower limit defaults to
    // -max_x. The defaults give 30 / 60 = 0.5; if the limits cross, the lower one wins.
    e.ex18.x =
        std::max(f(platforming, "velocity_min_x", -max_x), std::min(f(platforming, "fly_velocity_x", 30), max_x)) /
        kTicksPerSecond;
    e.ex18.y = f(platforming, "fly_smooth_y", 1);
    e.hp.z = f(platforming, "velocity_max_y", 350) / kTicksPerSecond;

    // Detection ranges are capped at 220 across and 140 down, however large the values in the
    // definition are.
    e.ai.x = std::min(f(animal_ai, "creature_detection_range_x", 100), 220.0f);
    e.ai.y = std::min(f(animal_ai, "creature_detection_range_y", 100), 140.0f);
    e.ai.z = f(animal_ai, "attack_melee_max_distance", 12);
    // Melee damage is the mean of the two bounds; the defaults give (0.3 + 0.1) * 0.5 = 0.2.
    e.ai.w = (f(animal_ai, "attack_melee_damage_max", 0.3f) + f(animal_ai, "attack_melee_damage_min", 0.1f)) * 0.5f;
    e.hp.x = f(damage, "hp", is_player ? 4.0f : 1.0f);

    int32_t flags = 0;
    if (f(path_finding, "can_jump", 0) != 0) flags |= ent_flag::can_jump;
    if (f(animal_ai, "can_fly", 0) != 0) flags |= ent_flag::can_fly;

    EntityKind kind = EntityKind::player;
    if (is_player) {
        const float fly_time = f(character, "fly_time_max", 3);
        // The same flying time is kept twice: here as an integer in 64ths of a tick, where 3
        // seconds give 11520, and below as 180 ticks in floating point.
        e.x.y = int32_t(std::lround(double(fly_time) * 60.0 * 64.0));
        e.ex2.x = fly_time * kTicksPerSecond;
        e.ex2.y = f(character, "fly_recharge_spd", 0.4f);
    } else {
        const Classified c = classify(def, entry.file, animal_ai, character, damage, hitbox, path_finding, flags);
        kind = c.kind;
        flags = c.flags;
        // This clears detection ranges, melee distance and melee damage together, so it must come
        // after they are filled in above.
        if (c.special) e.ai = {0, 0, 0, 0};
    }
    e.st.x = int32_t(kind);
    const bool creature = kind == EntityKind::walker || kind == EntityKind::flyer || kind == EntityKind::player;

    if (kind == EntityKind::body) {
        e.ex5.x = 0;
        e.ex5.y = 0;
        if (velocity) {
            // Replaces the platforming gravity set earlier. A body without a VelocityComponent
            // keeps that earlier value, and its terminal speed as well.
            e.mv.w = f(velocity, "gravity_y", 400) / kTicksPerSecondSquared;
            // With terminal velocity switched off, 1e9 acts as a limit that is out of reach;
            // otherwise the default is 1000 / 60, about 16.7 per tick.
            e.hp.z = component_def_value(*velocity, "apply_terminal_velocity", "1") == "0"
                         ? 1e9f
                         : f(velocity, "terminal_velocity", 1000) / kTicksPerSecond;
            e.ex5.x = f(velocity, "air_friction", 0.55f) / kTicksPerSecond;
            e.ex5.y = f(velocity, "liquid_drag", 1);
        }
        const ComponentDef* item = def.first_component("ItemComponent");
        const ComponentDef* simple_physics = def.first_component("SimplePhysicsComponent");
        // The fallback text is empty, so a missing _enabled does not count as "0": the physics
        // must be switched off explicitly for the item to hover.
        if (item && simple_physics && component_def_value(*simple_physics, "_enabled", "") == "0" &&
            component_def_value(*item, "play_hover_animation", "") == "1") {
            e.ex7.x = -1.5707963f;
            // The spawn position is kept beside the current one for a hovering item.
            e.ex6.z = e.a.x;
            e.ex6.w = e.a.y;
            flags |= ent_flag::not_self_moving | ent_flag::hovering;
        }
    }
    // The local flags are final here. Later additions must go straight into e.st.w, as the swims
    // flag does.
    e.st.w = flags;

    if (creature) {
        const ComponentDef* genome = def.first_component("GenomeDataComponent");
        const std::string herd = genome ? component_def_value(*genome, "herd_id", "-1") : "-1";
        // Ids are stored one higher, so -1, which is also used when no resolver is set, becomes 0.
        e.ex8.y = (herd_id_from_name ? herd_id_from_name(herd) : -1) + 1;
    }
    // A body without a damage model gets 1e9 hit points. In thousandths that would not fit an
    // int32_t, which is why x.w is set to 0 for such bodies below.
    if (kind == EntityKind::body) e.hp.x = damage ? f(damage, "hp", 1) : 1e9f;
    if ((kind == EntityKind::walker || kind == EntityKind::flyer) && velocity) e.ex10.w = f(velocity, "liquid_drag", 1);
    if (creature && character) {
        // The integer field carries the float's bits, not a rounded number: a mass of 1 is stored
        // as 0x3F800000. Readers must cast the bits back.
        e.rg2.w = std::bit_cast<int32_t>(f(character, "mass", 1));
        e.ex11.x = f(damage, "minimum_knockback_force", 0);
        e.ex19.x = f(damage, "critical_damage_resistance", 0);
    }

    if (is_player) {
        // The player's x.z and x.w hold the spawn position, so its hit points in thousandths go
        // here; 4 becomes 4000. Other entities keep theirs in x.w.
        e.aux.x = round_thousandths(e.hp.x);
        e.x.z = truncate_to_int(entry.x);
        e.x.w = truncate_to_int(entry.y);
    } else {
        e.x.w = kind == EntityKind::body && !damage ? 0 : round_thousandths(e.hp.x);
    }

    if (animal_ai && kind != EntityKind::part && f(animal_ai, "attack_ranged_enabled", 0) != 0) {
        const std::string file = component_def_value(*animal_ai, "attack_ranged_entity_file", "");
        if (!file.empty()) {
            // This is -1 when the projectile's definition can't be loaded; the remaining ranged
            // values are filled in all the same.
            e.rg.x = creature_projectile_of(file);
            e.rg.y = truncate_to_int(f(animal_ai, "attack_ranged_frames_between", 100));
            // The interval is at least 20 ticks: 5 becomes 20, while 21 stays 21.
            if (e.rg.y < 21) e.rg.y = 20;
            e.rg.z = truncate_to_int(f(animal_ai, "attack_ranged_min_distance", 0));
            e.rg.w = truncate_to_int(std::min(f(animal_ai, "attack_ranged_max_distance", 150), 260.0f));
            e.rg2.x = truncate_to_int(f(animal_ai, "attack_ranged_entity_count_min", 1));
            // Zero and negative counts become 1. The upper count is then raised to the lower one,
            // so a minimum of 3 with a maximum of 1 gives 3 and 3.
            if (e.rg2.x < 2) e.rg2.x = 1;
            e.rg2.y = std::max(e.rg2.x, truncate_to_int(f(animal_ai, "attack_ranged_entity_count_max", 1)));
            e.rg2.z = truncate_to_int(f(animal_ai, "attack_ranged_offset_y", -4));
        }
    }

    if ((kind == EntityKind::walker || kind == EntityKind::player) && character) {
        e.ex.w = float(truncate_to_int(f(character, "buoyancy_check_offset_y", -6)));
        e.st.w |= ent_flag::swims;
        if (platforming) {
            // Each fallback is the field's present value, so a swim value the definition leaves
            // out does not change it.
            e.ex5 = {f(platforming, "swim_idle_buoyancy_coeff", e.ex5.x),
                     f(platforming, "swim_up_buoyancy_coeff", e.ex5.y), f(platforming, "swim_drag", e.ex5.z),
                     f(platforming, "swim_extra_horizontal_drag", e.ex5.w)};
            e.ex6.x = f(platforming, "swim_down_buoyancy_coeff", e.ex6.x);
        }
    }

    if (animal_ai && kind != EntityKind::part && kind != EntityKind::player) {
        const float angle = f(animal_ai, "creature_detection_angular_range_deg", 360);
        // The cosine of half the viewing angle: 180 degrees gives 0 and 90 degrees about 0.707.
        // From 359 up it is -1, the lowest cosine there is, which stands for the full circle.
        e.ex.x = angle >= 359 ? -1.0f : std::cos(angle * 0.5f * kPi / 180.0f);
        e.ex.y = f(animal_ai, "eye_offset_y", -8);
        e.ex.z = f(animal_ai, "attack_melee_enabled", 1) != 0 ? 1.0f : 0.0f;
    }

    if (creature && damage) {
        // The added 1 keeps this at 1 or more for anything that can ignite, leaving 0 to mean it
        // can't. The default of 4 is stored as 5.
        e.ex2.z = f(damage, "fire_probability_of_ignition", 0.5f) != 0
                      ? std::max(f(damage, "fire_how_much_fire_generates", 4), 0.0f) + 1
                      : 0.0f;
        e.ex2.w = f(damage, "fire_damage_amount", 0.2f);
        if (f(damage, "is_on_fire", 0) != 0) {
            e.ex4.w = 720;
            e.ex16.z = 50;
        }
        if (f(damage, "air_needed", 1) != 0) {
            // The maximum is set first because the current air is capped by it; 7 seconds become
            // 420 ticks.
            e.ex4.y = f(damage, "air_in_lungs_max", 7) * kTicksPerSecond;
            e.ex4.x = std::min(f(damage, "air_in_lungs", 7) * kTicksPerSecond, e.ex4.y);
            e.ex4.z = f(damage, "air_lack_of_damage", 0.4f) / kTicksPerSecond;
        }
    }

    if (damage && material_index) {
        const std::string blood = component_def_value(*damage, "blood_material", "blood_fading");
        e.ex7.x = f(damage, "blood_multiplier", 1);
        const int index = blood.empty() ? -1 : material_index(blood);
        if (index >= 0) {
            // Stored one higher, so material 0 is written as 1. Blood with an empty or unknown
            // name leaves both ex3 fields untouched.
            e.ex3.x = index + 1;
            e.ex3.y = int32_t(material_colour ? material_colour(blood) : kDefaultBloodColour);
        }
    }
    return e;
}

// Each file is resolved once and its list index remembered. A file that fails is remembered as -1,
// so its definition is not asked for again.
int GpuEntityTable::creature_projectile_of(const std::string& file) {
    auto it = creature_projectile_index.find(file);
    if (it != creature_projectile_index.end()) return it->second;
    const EntityDef* def = defs.get(file);
    if (!def) {
        creature_projectile_index.emplace(file, -1);
        return -1;
    }
    const ComponentDef* projectile = def->first_component("ProjectileComponent");
    const ComponentDef* velocity = def->first_component("VelocityComponent");
    CreatureProjectile p;
    p.file = file;
    // Speeds become distances per tick, so 300 gives 5, while lifetime is copied without
    // conversion.
    p.speed_min = component_def_float(projectile, "speed_min", 300) / kTicksPerSecond;
    p.speed_max = component_def_float(projectile, "speed_max", 300) / kTicksPerSecond;
    p.damage = component_def_float(projectile, "damage", 0.3f);
    p.lifetime = component_def_float(projectile, "lifetime", 120);
    p.gravity = component_def_float(velocity, "gravity_y", 0) / kTicksPerSecondSquared;
    p.colour = projectile_sprite_colour(*wak, *def);
    const int index = add_creature_projectile(p);
    creature_projectile_index.emplace(file, index);
    return index;
}

// The returned index is the position in the list, and creature states store it, so existing
// entries must keep their places.
int GpuEntityTable::add_creature_projectile(const CreatureProjectile& p) {
    creature_projectiles.push_back(p);
    return int(creature_projectiles.size()) - 1;
}

// Averages the solid pixels of the first sprite that has some; sprites that can't be read or have
// none are passed over. One pure red and one pure blue pixel give 255 / 2 = 127 in both channels,
// so 0xFF7F007F.
uint32_t projectile_sprite_colour(const Wak& wak, const EntityDef& def) {
    for (const ComponentDef* sprite : def.components_of_type("SpriteComponent")) {
        const SpriteFrames frames = read_sprite_xml(wak, component_def_value(*sprite, "image_file", ""),
                                                    component_def_value(*sprite, "rect_animation", ""), false);
        if (!frames.ok) continue;
        // The sums are 64 bits wide so that large pictures can't overflow them.
        uint64_t r = 0, g = 0, b = 0, n = 0;
        for (size_t i = 0; i < size_t(frames.width) * size_t(frames.height); ++i) {
            const uint32_t p = frames.pixels[i];
            // Pixels with alpha below 0x80 don't count, so faint edges and empty background leave
            // the colour alone.
            if ((p >> 24) < 0x80) continue;
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
            ++n;
        }
        if (n > 0) return 0xFF000000u | uint32_t(r / n) << 16 | uint32_t(g / n) << 8 | uint32_t(b / n);
    }
    return kDefaultProjectileColour;
}

// Each projectile takes eight words: the bits of five floats, the colour and two zeros. The order
// has to match whatever reads the words.
std::vector<uint32_t> pack_creature_projectiles(const std::vector<CreatureProjectile>& list) {
    std::vector<uint32_t> words;
    words.reserve(std::max<size_t>(1, list.size()) * kCreatureProjectileWords);
    for (const CreatureProjectile& p : list) {
        for (float v : {p.speed_min, p.speed_max, p.damage, p.lifetime, p.gravity})
            words.push_back(std::bit_cast<uint32_t>(v));
        words.push_back(p.colour);
        words.insert(words.end(), 2, 0u);
    }
    // An empty list still yields one record of zeros, so the result is not an empty vector.
    if (list.empty()) words.assign(kCreatureProjectileWords, 0u);
    return words;
}

}  // namespace kr
