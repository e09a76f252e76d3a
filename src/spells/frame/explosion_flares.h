#pragma once
// Explosion flares: an effect entity that spawned with an additive one-shot
// sprite becomes one glowing record of the flare ring, coloured and sized
// after its sprite's first frame. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "gpu/flare_record.h"

namespace kr {

class EntityRuntime;
class SpriteCache;
struct SpriteFrames;

// The mean colour of a sprite's first frame, each channel 0..1 weighted by the pixels' alpha (1 without any).
struct FlareColour {
    float r = 1, g = 1, b = 1;
};
FlareColour flare_colour(const SpriteFrames& sprite);

// What the flares keep for the run.
struct ExplosionFlareState {
    uint32_t counter = 0;                                // flares written; ring index counter mod 256
    std::map<const SpriteFrames*, FlareColour> colours;  // per sprite, on first use
};

struct ExplosionFlareWorld {
    EntityRuntime& world;
    SpriteCache* sprites = nullptr;  // null: no flare is made
    // Bytes into fxState at an offset, through the upload queue.
    std::function<void(uint64_t offset, const void* bytes, uint64_t length)> write_fx_state = {};
};

// Every queued entity that is alive and has no GPU slot, and whose first additive SpriteComponent (disabled ones
// included) has a picture, gets a flare at the next ring index; the queue is emptied.
void write_explosion_flares(ExplosionFlareState& st, const ExplosionFlareWorld& w, std::vector<int>& queue);

}  // namespace kr
