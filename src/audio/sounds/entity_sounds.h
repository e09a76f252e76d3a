#pragma once
// The sounds of entity components: one-shot events of AudioComponents (an
// event folder, `event_root`, and event names under it) and the looping events
// of AudioLoopComponents, tracked in the loop table. Nothing happens while the
// host is not ready or the entity world does not exist; nothing is queued for
// later.
#include <functional>
#include <string>

#include "audio/sounds/audio_loop_table.h"
#include "entities/entity_position.h"

namespace kr {

class AudioClient;
class EntityRuntime;

struct EntitySoundContext {
    AudioClient& client;
    AudioLoopTable& loops;
    EntityRuntime* world = nullptr;  // null until the entity world exists
    // An entity's position: its slot's read-back position, else its runtime one, else (0, 0).
    std::function<WorldPoint(int entity)> position = {};
    const int& window_x;  // world cell at the top-left of the 1024 x 576 window
    const int& window_y;
    const bool& unloading;  // set while the entities of tiles that left the active area are killed
    bool debug = false;     // KR_AUDIODEBUG: a line per spawned entity
};

// Whether a world position lies in the 1024 x 576 window.
bool in_sound_window(const EntitySoundContext& c, double x, double y);
// Plays event_root + "/" + name of each enabled AudioComponent of the entity.
void play_entity_audio_event(const EntitySoundContext& c, int entity, const std::string& name);
// A new entity's "create" event and its automatic loops.
void on_entity_spawned_audio(const EntitySoundContext& c, int entity);
// A destroyed entity's "destroy" events; its loops stop with a fade and are forgotten.
void on_entity_destroyed_audio(const EntitySoundContext& c, int entity);
// Starts the loop when it is not playing, sends changed intensities and sets m_volume back to 1.
void update_audio_loop(const EntitySoundContext& c, int component, float intensity, float intensity2);
// update_audio_loop for the player's enabled AudioLoopComponents that carry the tag.
void set_tagged_audio_loops(const EntitySoundContext& c, const std::string& tag, float intensity, float intensity2);
// The same for any entity, as the scripts ask for it.
void set_tagged_audio_loops_hook(const EntitySoundContext& c, int entity, const std::string& tag, double intensity,
                                 double intensity2);
// Once a tick: every started loop's fade, position and speed; dead and faded-out loops stop.
void fade_audio_loops(const EntitySoundContext& c);

}  // namespace kr
