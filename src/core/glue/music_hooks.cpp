/*
 * Builds the music context inside the audio state and points the host pass's music update at it,
 * then installs the script hooks for events, cues, fades and the game over. The context and the
 * hooks work on the same music state, so a fade asked for by a script is seen by the next update.
 * They hold references into the audio, entity and world state, which must outlive them.
 */
#include "core/glue/music_hooks.h"

#include <cmath>

#include "audio/sounds/audio_state.h"
#include "audio/sounds/music_triggers.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/world_state.h"
#include "core/recording/last_read_backs.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "gpu/ctrl_record.h"
#include "gpu/gpu_buffers.h"
#include "world/biome_map.h"

namespace kr {

namespace {

constexpr int kGameOverCountdown = 150;
constexpr int kFadingOut = 2;

}  // namespace

// The strength and the frame of a blast are set together, so the frame stays that of the blast
// whose strength is kept.
EventMusicServices event_music_services(MusicState& music) {
    return {[&music] { return music.explosion_strength; },
            [&music](float radius, int frame) {
                music.explosion_strength = radius;
                music.explosion_frame = frame;
            }};
}

void attach_music_hooks(AudioState& audio, EntityWorldState& entities, const WorldState& world,
                        const MappedBuffers& mapped, const SimulationFrame& sim, const MaterialTable* materials) {
    if (!entities.world) return;
    EntityRuntime& runtime = *entities.world;
    // The pointer is taken once, so the control block must be mapped before the attach and stay at
    // the same place; the player's position is read through it at each event or cue.
    const auto* ctrl = static_cast<const float*>(mapped.ctrlPtr);
    // Fetches the read-backs anew at each use, with the slot count of that moment; a result kept
    // from the attach would go stale.
    const auto reads = [&entities, &mapped, &sim] { return last_read_backs(mapped, sim, entities.slots); };
    const MusicContext& music = audio.music_context.emplace(MusicContext{
        audio.client, &runtime, entities.player_present, audio.music_tracks_filled, audio.music_tracks, ctrl,
        [&world](double x, double y) -> const BiomeInfo* {
            return world.area_gen ? biome_at_position(world.area_gen->biome_map(), x, y) : nullptr;
        },
        audio.music, audio.music_sky, reads, entities.slot_entities,
        [&runtime, reads](int entity) { return entity_world_position(runtime, reads(), entity); }, audio.music_rng,
        materials, entity_switches().script_log});
    entities.host_passes.update_music = [&music] { update_music(music); };
    EntityHostHooks& hooks = runtime.hooks;
    // The flag and position given by the script are dropped: the event is triggered at the
    // player's place.
    hooks.play_music_event = [&audio, ctrl](const std::string& event, bool, double, double) {
        trigger_music_event(audio.client, audio.music, event, ctrl[kCtrlPlayerX], ctrl[kCtrlPlayerY]);
    };
    hooks.trigger_music_cue = [&audio, ctrl](const std::string& cue) {
        trigger_music_cue(audio.client, cue, ctrl[kCtrlPlayerX], ctrl[kCtrlPlayerY]);
    };
    hooks.fade_out_music = [&music = audio.music, &runtime](double seconds) {
        // The phase changes only when there is a music instance, but the silent time is set either
        // way. Seconds turn into frames at 60 a second, cut toward zero: 1.99 seconds is 119.4, so
        // 119 frames.
        if (music.music_instance != 0) music.phase = kFadingOut;
        music.no_music_until = runtime.frame_number() + int(std::trunc(seconds * 60));
    };
    // Once per run: the death countdown, the music's game over and the cue at the player.
    hooks.trigger_game_over = [&audio, &entities, &runtime] {
        if (audio.music.game_over) return;
        audio.music.game_over = true;
        entities.life.death_countdown = kGameOverCountdown;
        // The cue needs a position, so it is left out when the player's entity is not found; the
        // countdown is set all the same.
        if (const EntityRecord* player = runtime.find_entity(runtime.player))
            audio.client.play_event("event_cues/game_over/create", float(player->x), float(player->y), 1.0f);
    };
}

}  // namespace kr
