/*
 * Loads sprite animations on first request and derives from them, and from explosion attributes,
 * the colours and counts of an effect. An explosion's look starts from its sprite, whose average
 * colour stands in for the cell colour until a known material replaces it. Material colours come
 * through callbacks that may be unset, in which case the defaults stay.
 */
#include "spells/sprite_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "spells/template_attrs.h"

namespace kr {

namespace {

constexpr uint32_t kNoSpriteColour = 0xFFFFB040u;
constexpr uint32_t kDefaultSparkColour = 0xFFFFC060u;

// The default applies only to a missing key: a key that is present but empty or not numeric reads
// as 0 through atof.
float attr_number(const std::map<std::string, std::string>& attrs, const char* key, float default_value) {
    auto it = attrs.find(key);
    return it == attrs.end() ? default_value : static_cast<float>(std::atof(it->second.c_str()));
}

std::string attr_text(const std::map<std::string, std::string>& attrs, const char* key) {
    auto it = attrs.find(key);
    return it == attrs.end() ? std::string() : it->second;
}

uint32_t channel_byte(float value) { return uint32_t(std::clamp(truncate_whole(value), 0, 255)); }

}  // namespace

// Half of 0xFF804020 is 0xFF402010. Each channel is clamped before it is shifted, so a factor
// above 1 can't carry into its neighbour.
uint32_t scale_rgb(uint32_t colour, float k) {
    auto channel = [&](int shift) {
        return uint32_t(std::clamp(std::lround(double((colour >> shift) & 0xFF) * k), 0L, 255L)) << shift;
    };
    return (colour & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

uint32_t average_opaque_colour(const uint32_t* pixels, size_t count, uint32_t fallback) {
    uint64_t r = 0, g = 0, b = 0, n = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        // Mostly transparent pixels are skipped so that the colour hidden under them doesn't tint
        // the average.
        if ((p >> 24) < 128) continue;
        r += (p >> 16) & 0xFF;
        g += (p >> 8) & 0xFF;
        b += p & 0xFF;
        ++n;
    }
    if (n == 0) return fallback;
    return 0xFF000000u | uint32_t(r / n) << 16 | uint32_t(g / n) << 8 | uint32_t(b / n);
}

uint32_t average_colour(const SpriteFrames* sprite) {
    if (!sprite || sprite->width <= 0 || sprite->height <= 0) return kNoSpriteColour;
    // The pixel buffer may hold more than the first frame, or less than its stated size, so the
    // smaller count is used.
    const size_t count = std::min(sprite->pixels.size(), size_t(sprite->width) * size_t(sprite->height));
    return average_opaque_colour(sprite->pixels.data(), count, kNoSpriteColour);
}

// The returned pointer belongs to the cache. It stays valid while other sprites are added, because
// each animation sits in its own allocation.
const SpriteFrames* SpriteCache::sprite(const std::string& file, const std::string& animation) {
    if (file.empty()) return nullptr;
    const std::string key = file + "|" + animation;
    auto it = sprites.find(key);
    if (it != sprites.end()) return it->second.get();
    auto loaded = std::make_unique<SpriteFrames>();
    // A failed load is stored as null, so later requests return at the lookup above instead of
    // trying the archive again.
    if (!load_sprite_frames(archive, file, animation, *loaded)) loaded.reset();
    return sprites.emplace(key, std::move(loaded)).first->second.get();
}

EffectAnim SpriteCache::explosion_anim(const std::map<std::string, std::string>& attrs) {
    EffectAnim anim;
    anim.radius = attr_number(attrs, "config_explosion.explosion_radius", 0);
    anim.camera_shake = attr_number(attrs, "config_explosion.camera_shake", 0);
    anim.sprite = sprite(attr_text(attrs, "config_explosion.explosion_sprite"), "");
    anim.sparks_enabled = attr_number(attrs, "config_explosion.sparks_enabled", 0) != 0.0f;
    anim.sparks_count_min = truncate_whole(attr_number(attrs, "config_explosion.sparks_count_min", 0));
    anim.sparks_count_max = truncate_whole(attr_number(attrs, "config_explosion.sparks_count_max", 0));
    anim.material_sparks_enabled = attr_number(attrs, "config_explosion.material_sparks_enabled", 0) != 0.0f;
    anim.material_sparks_count_min =
        truncate_whole(attr_number(attrs, "config_explosion.material_sparks_count_min", 0));
    anim.material_sparks_count_max =
        truncate_whole(attr_number(attrs, "config_explosion.material_sparks_count_max", 0));
    anim.light_enabled = attr_number(attrs, "config_explosion.light_enabled", 1) != 0.0f;
    anim.light_colour = 0xFF000000u | channel_byte(attr_number(attrs, "config_explosion.light_r", 255)) << 16 |
                        channel_byte(attr_number(attrs, "config_explosion.light_g", 217)) << 8 |
                        channel_byte(attr_number(attrs, "config_explosion.light_b", 180));
    // Relies on anim.radius being set already: the light radius is a multiple of the explosion
    // radius, so radius 10 with the default coefficient gives 80.
    anim.light_radius = attr_number(attrs, "config_explosion.light_radius_coeff", 8) * anim.radius;
    // Seconds become frames at 60 per second: the default 0.08 gives 4.8, rounded to 5. Zero and
    // negative times still give one frame, and the upper cap keeps the value within int32_t.
    const long fade = std::lround(double(attr_number(attrs, "config_explosion.light_fade_time", 0.08f)) * 60.0);
    anim.light_fade_frames = fade < 2 ? 1 : int32_t(std::min(fade, 2147483647L));

    std::string spark_material = attr_text(attrs, "config_explosion.spark_material");
    if (spark_material.empty()) spark_material = "spark";
    anim.spark_colour = kDefaultSparkColour;
    if (material_colour) {
        // A colour of 0 means the material is unknown, and the default spark colour set above
        // remains.
        if (const uint32_t colour = material_colour(spark_material)) {
            const float k = material_alpha ? material_alpha(spark_material) : 1.0f;
            // The material's alpha dims the red, green and blue channels instead, while the colour
            // itself is made fully opaque.
            anim.spark_colour = 0xFF000000u | scale_rgb(colour, k);
        }
    }
    anim.sprite_colour = average_colour(anim.sprite);
    // Unlike the spark colour, a known cell material's colour is taken as it comes, without
    // scaling by its alpha.
    anim.cell_colour = anim.sprite_colour;
    const std::string cell_material = attr_text(attrs, "config_explosion.create_cell_material");
    if (!cell_material.empty() && material_colour) {
        if (const uint32_t colour = material_colour(cell_material)) anim.cell_colour = colour;
    }
    // Light alone doesn't make an effect visible; it needs a loaded sprite or one of the two kinds
    // of sparks.
    anim.visible = anim.sprite || anim.sparks_enabled || anim.material_sparks_enabled;
    return anim;
}

}  // namespace kr
