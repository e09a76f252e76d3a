// Kinds whose explosion a shot makes larger: radius tiers with their particle
// pictures, sparks, ray energy, damage floors and camera shake.
#include <algorithm>

#include "spells/projectile_kinds.h"
#include "spells/sprite_cache.h"

namespace kr {

namespace {

struct ExplosionTier {
    float min_radius;
    const char* particle_file;
    bool sparks;        // sets the spark counts and turns sparks on
    bool exact_sparks;  // the counts are set rather than raised
    int32_t sparks_min, sparks_max;
    // Each raised to at least its value; 0 leaves it as it is.
    float ray_energy;
    float damage_floor;
    float camera_shake;
};

// First match wins; below the last tier there is no particle picture.
constexpr ExplosionTier kTiers[] = {
    {128, "data/particles/explosion_128.xml", true, false, 100, 200, 1200000, 20, 60},
    {64, "data/particles/explosion_128.xml", true, true, 20, 40, 800000, 15, 40},
    {32, "data/particles/explosion_064.xml", true, false, 7, 20, 500000, 13, 30},
    {16, "data/particles/explosion_032.xml", true, false, 5, 10, 200000, 0, 20},
    {12, "data/particles/explosion_012.xml", false, false, 0, 0, 0, 0, 0},
    {8, "data/particles/explosion_008.xml", false, false, 0, 0, 0, 0, 0},
};

void apply_tier(const ExplosionTier& tier, float damage_add, ProjectileKind& kind) {
    EffectAnim& anim = kind.explosion_anim;
    if (tier.sparks) {
        anim.sparks_count_min = tier.exact_sparks ? tier.sparks_min : std::max(anim.sparks_count_min, tier.sparks_min);
        anim.sparks_count_max = tier.exact_sparks ? tier.sparks_max : std::max(anim.sparks_count_max, tier.sparks_max);
        anim.sparks_enabled = true;
    }
    if (tier.ray_energy > 0) kind.ray_energy = std::max(kind.ray_energy, tier.ray_energy);
    // The damage after the shot adds its own stays at least the floor.
    if (tier.damage_floor > 0)
        kind.explosion_damage = std::max(tier.damage_floor, damage_add + kind.explosion_damage) - damage_add;
    if (tier.camera_shake > 0) anim.camera_shake = std::max(anim.camera_shake, tier.camera_shake);
}

}  // namespace

const ProjectileKind* ProjectileKinds::with_explosion_add(const ProjectileKind* base, float radius_add,
                                                          float damage_add) {
    if (!base || !(radius_add > 0)) return base;
    const auto key = std::make_tuple(base, radius_add, damage_add);
    auto it = variants.find(key);
    if (it != variants.end()) return &it->second;

    ProjectileKind kind = *base;
    const float radius = std::max(radius_add, radius_add + base->explosion_radius);
    const ExplosionTier* tier = nullptr;
    for (const ExplosionTier& t : kTiers)
        if (radius >= t.min_radius) {
            tier = &t;
            break;
        }
    if (tier) apply_tier(*tier, damage_add, kind);
    kind.stains_radius = radius * 1.5f;
    if (radius >= 10) kind.create_cell_probability = std::max(kind.create_cell_probability, 5.0f);

    EffectAnim& anim = kind.explosion_anim;
    if (tier && sprite_cache) {
        if (const SpriteFrames* sprite = sprite_cache->sprite(tier->particle_file, "")) {
            const uint32_t old_colour = anim.sprite_colour;
            anim.sprite = sprite;
            anim.sprite_colour = average_colour(sprite);
            if (anim.cell_colour == old_colour) anim.cell_colour = anim.sprite_colour;
        }
    }
    const float ratio = anim.light_radius > 0 && anim.radius > 0 ? anim.light_radius / anim.radius : 8.0f;
    anim.radius = radius;
    anim.light_radius = ratio * radius;
    anim.frame_wait = 0;
    anim.visible = anim.sprite || anim.sparks_enabled || anim.material_sparks_enabled;
    return &variants.emplace(key, std::move(kind)).first->second;
}

}  // namespace kr
