#pragma once
// The animations of a sprite XML file as the animation table keeps them: each
// RectAnimation's frames and frame time, and its Event children, the sounds an
// animation makes at its frames; and an event waiting for its frame.
#include <cstdint>
#include <string>
#include <vector>

namespace kr {

// One Event child of a RectAnimation.
struct SpriteAnimEvent {
    std::int32_t frame = 0;  // the frame at which it fires, 0 when the animation starts
    std::string name;        // never empty; appended to an AudioComponent's event_root
    bool check_physics_material = false;  // the name gets a suffix from the ground's audio material
    float probability = 1;   // chance of playing, 1 always
    float max_distance = 0;  // farthest from the player in world pixels at which it plays; 0 any distance
};

struct SpriteAnimation {
    std::int32_t frame_count = 1;  // at least 1
    std::int32_t frame_wait = 1;   // ticks a frame, at least 1
    std::vector<SpriteAnimEvent> events;  // in document order
};

// An animation event whose frame has not been reached yet.
struct QueuedAnimEvent {
    std::int32_t entity = 0;
    std::int32_t slot = -1;
    std::int32_t due_tick = 0;
    SpriteAnimEvent event;
};

}  // namespace kr
