#pragma once
// One frame of emission of an entity's ParticleEmitterComponents into the
// frame's particle requests. The emitters keep their state in their own
// fields: `_kr_next` (the frame of the next emission) and `_kr_img_t` (the
// position in the image animation, -1 once a non-looping one has ended).
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "spells/particle_request.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
class Wak;
struct ComponentRecord;

// One emitting pixel of an image animation: its offset from the image centre
// and v = green + red / 1024 (the frame in the integer part, the chance in the fraction).
struct EmitterPixel {
    float x = 0, y = 0;
    float v = 0;
};

struct EmitterImage {
    std::vector<EmitterPixel> pixels;  // sorted by v
    int length = 0;                    // the largest integer part of v
};

// The emission lists of image animations by file, built on first use and kept for the run.
class EmitterImageCache {
public:
    // An unreadable file gives an empty list.
    const EmitterImage& get(const Wak* wak, const std::string& path);

private:
    std::map<std::string, EmitterImage> images_;
};

// The list of an image of 0xAARRGGBB pixels: every pixel with alpha and red not 0.
EmitterImage emitter_image_of(int width, int height, const std::vector<uint32_t>& pixels);

// What the emitters reach. Empty functions take their defaults.
struct EmitterTargets {
    EntityRuntime* world = nullptr;
    const MaterialTable* materials = nullptr;
    const Wak* wak = nullptr;  // the image animations
    ParticleRequests* list = nullptr;
    std::mt19937* rng = nullptr;  // the engine's shared generator
    EmitterImageCache* images = nullptr;
    int frame = 0;  // the engine core's frame counter
    // The position in the entity's GPU record and whether it faces left;
    // false when the entity has no GPU slot (then its transform is used).
    std::function<bool(int entity, double& x, double& y, bool& facing_left)> slot_position = {};
    // The world position of the entity's named sprite hotspot; false when it has none.
    std::function<bool(int entity, const std::string& hotspot, double& x, double& y)> hotspot_position = {};
    // Whether the component of an item runs for the held item's state; empty: always.
    std::function<bool(int component)> component_active = {};
};

// The first ParticleEmitterComponent of the entity with the tag, disabled ones included; null when none.
ComponentRecord* find_particle_emitter(EntityRuntime& world, int entity, const std::string& tag);

// One frame of every enabled emitter of the emitter entity, at the position
// of the position entity; with image_only, only emitters with an image animation.
void update_particle_emitter(const EmitterTargets& t, int position_entity, int emitter_entity, bool image_only);

}  // namespace kr
