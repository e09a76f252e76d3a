#pragma once
// The hotspots of the entities' sprites: named points (a hand, a kick, where
// an arm or a cape hangs) marked by colour in a second picture laid out like
// the sprite sheet, found once per sprite file, animation and hotspot, and the
// world position of an entity's tagged hotspot in its sprite's current frame.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gpu/read_backs.h"

namespace kr {

class Wak;
class EntityRuntime;

// One sprite file's hotspot through the frames of one animation.
struct HotspotTrack {
    bool ok = false;  // the hotspot picture was read and searched
    std::int32_t frame_count = 1;  // 1 to 64
    std::int32_t frame_wait = 1;   // ticks a frame
    float offset_x = 0, offset_y = 0;  // the sprite's origin within a frame
    std::vector<std::pair<std::int32_t, std::int32_t>> positions;  // per frame, from its top-left; (-1, -1) none
};

class SpriteHotspots {
public:
    explicit SpriteHotspots(const Wak* wak) : wak_(wak) {}

    // The track of the hotspot in the animation (empty: the file's default animation); searched on the
    // first request, failures kept.
    const HotspotTrack& track(const std::string& file, const std::string& animation, const std::string& hotspot);

    std::vector<int> scratch;  // component lists of one position, kept to spare their allocation

private:
    const Wak* wak_;
    std::map<std::string, HotspotTrack, std::less<>> cache_;  // by file|animation|hotspot
};

// The frame counter and last frame's entity records the hotspot positions are read at.
struct HotspotFrame {
    ReadBacks reads;  // without records every entity is placed by its transform
    int tick = 0;     // the engine core's frame counter
};

// The world position of the entity's first enabled HotspotComponent with the tag, moved to its sprite
// hotspot in the current frame when it names one; false when the entity has no such component.
bool entity_hotspot_position(SpriteHotspots& h, EntityRuntime& world, const HotspotFrame& f, int entity,
                             const std::string& tag, double& x, double& y);

}  // namespace kr
