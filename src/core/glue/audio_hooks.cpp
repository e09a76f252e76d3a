#include "core/glue/audio_hooks.h"

#include "audio/audio_switches.h"
#include "audio/sounds/audio_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/recording/last_read_backs.h"
#include "entities/entity_runtime.h"

namespace kr {

void attach_audio_hooks(AudioState& audio, EntityWorldState& entities, const WorldState& world, const ViewState& view,
                        const MappedBuffers& mapped, const SimulationFrame& sim) {
    if (!entities.world) return;
    EntityRuntime& runtime = *entities.world;
    const EntitySoundContext& sounds = audio.entity_sounds.emplace(EntitySoundContext{
        audio.client, audio.loops, &runtime,
        [&runtime, &entities, &mapped, &sim](int entity) {
            return entity_world_position(runtime, last_read_backs(mapped, sim, entities.slots), entity);
        },
        view.view_x, view.view_y, world.spawns.streaming_kill, audio_switches().debug});
    RuntimeCallbacks& callbacks = runtime.callbacks;
    callbacks.play_entity_sound = [&sounds](int entity, const std::string& event) {
        play_entity_audio_event(sounds, entity, event);
    };
    callbacks.play_entity_sound_loop = [&sounds](int entity, const std::string& tag, double a, double b) {
        set_tagged_audio_loops_hook(sounds, entity, tag, a, b);
    };
    // The bank names no folder of ours: the event alone is played.
    callbacks.play_sound_at = [&client = audio.client](const std::string&, const std::string& event, double x,
                                                       double y) {
        client.play_event(event, float(x), float(y), 1.0f);
    };
    entities.spawn_set_up.preceding_hook = [&sounds](int entity) { on_entity_spawned_audio(sounds, entity); };
}

}  // namespace kr
