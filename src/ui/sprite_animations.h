#pragma once
// The animations of the entities' sprites: each sprite XML file's table of
// RectAnimations read once (a file that cannot be read stays an empty table),
// which animation each GPU slot shows, written into the animation block of
// the slot's sprite records, and the sound events of an animation, played at
// once or queued for the tick their frame is reached.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "entities/sprite_animation.h"
#include "gpu/entity_table.h"

namespace kr {

class Wak;
class EntityRuntime;
struct XmlElement;
struct EntityUploads;
struct GpuSlots;

using SpriteAnimationTable = std::map<std::string, SpriteAnimation>;

// What a GPU slot shows, for the entity that last used it.
struct EntityAnimState {
    std::int32_t entity = 0;
    std::string looping;       // the looping animation shown; empty for none or after a one-shot started
    std::int32_t end_tick = 0;  // the tick at which the slot's last one-shot ends
};

class SpriteAnimations {
public:
    explicit SpriteAnimations(const Wak* wak) : wak_(wak) {}

    // The file's animations by name; read on the first request, an empty table for a file that is
    // missing or does not parse. References stay valid for the run.
    const SpriteAnimationTable& table(const std::string& path);

    std::array<EntityAnimState, kEntitySlots> slots{};
    std::vector<QueuedAnimEvent> queue;  // events waiting for their tick, drained by the entity audio
    bool ai_log = false;    // KR_AILOG: a line per one-shot request
    bool anim_log = false;  // KR_ANIMLOG: a line per looping animation written
    // Plays an event of frame 0 at once. Empty: such events are dropped.
    std::function<void(int entity, int slot, const SpriteAnimEvent& event)> play_event = {};

private:
    const Wak* wak_;
    std::map<std::string, SpriteAnimationTable> cache_;
};

// The table of one sprite XML file.
SpriteAnimationTable sprite_animations_of(const XmlElement& root);

// The image_file of the entity's first enabled SpriteComponent that names a ".xml" file; empty for none.
std::string entity_sprite_xml(EntityRuntime& world, int entity);

// Shows the named animation on the slot's sprite records (an empty name: the static images). True when it
// plays or already played; false when nothing was written (slot 0 or past the table, a one-shot still
// running under a looping request, no sprite record, no such animation, an atlas past entTex).
bool play_entity_animation(SpriteAnimations& a, GpuSlots& s, EntityUploads& u, int entity, int slot,
                           const std::string& name, int now, bool looping);
inline bool play_entity_animation_once(SpriteAnimations& a, GpuSlots& s, EntityUploads& u, int entity, int slot,
                                       const std::string& name, int now) {
    return play_entity_animation(a, s, u, entity, slot, name, now, false);
}

// The named animation of the entity's sprite XML file; null without such a file or animation.
const SpriteAnimation* entity_animation(SpriteAnimations& a, EntityRuntime& world, int entity,
                                        const std::string& name);

// Plays the animation's events of frame 0 and queues the others for the tick their frame comes.
void fire_animation_events(SpriteAnimations& a, EntityRuntime& world, int entity, int slot, const std::string& name);

}  // namespace kr
