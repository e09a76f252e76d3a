#pragma once
// The sprite animations of projectiles and effects, decoded once from the
// archive and kept for the run, with the explosion visuals built from a set of
// config_explosion. attributes and the material queries that colour them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "entities/sprite_frames.h"
#include "spells/projectile_kind.h"

namespace kr {

class Wak;
class MaterialTable;

class SpriteCache {
public:
    explicit SpriteCache(const Wak& archive) : archive(archive) {}

    // The cached animation of a picture or sprite XML file; none for an empty
    // name or a file that failed to load (the failure is cached too).
    const SpriteFrames* sprite(const std::string& file, const std::string& animation);
    // The visual of an explosion from config_explosion. attributes.
    EffectAnim explosion_anim(const std::map<std::string, std::string>& attrs);

    // Installed by the engine core at start-up; each may be unset.
    std::function<uint32_t(const std::string&)> material_colour = {};  // 0 for an unknown material
    std::function<bool(const std::string&)> material_glows = {};
    std::function<float(const std::string&)> material_alpha = {};  // 0..1; 1.0 for an unknown material

    const Wak& archive;
    std::map<std::string, std::unique_ptr<SpriteFrames>> sprites;  // "file|animation"; null for a failed load
};

// Red, green and blue each times k to the nearest whole number (clamped to a
// byte); the alpha byte is kept.
uint32_t scale_rgb(uint32_t colour, float k);
// Average of the pixels with alpha at least 128 among the first count, alpha
// 255; the fallback when there is none.
uint32_t average_opaque_colour(const uint32_t* pixels, size_t count, uint32_t fallback);
// Average colour of a sprite's first frame; 0xFFFFB040 for none or a frame without opaque pixels.
uint32_t average_colour(const SpriteFrames* sprite);

// The three material queries answered from a material table (which must outlive the cache).
void install_material_queries(SpriteCache& cache, const MaterialTable& materials);

}  // namespace kr
