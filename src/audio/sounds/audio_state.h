#pragma once
// The engine's sound for one run: the one audio client, made before the frame
// loop, and the run-long state of the entity sounds and the music. Going away
// shuts the link down, so no audio host and no shared block outlive the
// engine, also when an exception ends the run.
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "audio/audio_client.h"
#include "audio/audio_switches.h"
#include "audio/music_state.h"
#include "audio/sounds/animation_sounds.h"
#include "audio/sounds/audio_loop_table.h"
#include "audio/sounds/entity_audio_pass.h"
#include "audio/sounds/entity_sounds.h"
#include "audio/sounds/impact_sounds.h"
#include "audio/sounds/music_update.h"

namespace kr {

struct AudioState {
    AudioClient client;
    AudioLoopTable loops;  // the started AudioLoopComponents
    // Over the client, the loops and the entity world; set with the host callbacks.
    std::optional<EntitySoundContext> entity_sounds;
    ImpactMemories impacts;  // where and when each audio material last sounded on an impact
    EntityAudioMemory entity_audio;  // what the entity-audio pass saw at the previous tick
    std::mt19937 animation_rng;      // the animation events' chances; seeded at start-up with the host callbacks
    std::map<int, std::vector<std::string>> launch_sounds;  // event roots by projectile type, looked up once
    // Over entity_sounds, last frame's read-backs and the materials; set with the host callbacks.
    std::optional<AnimationSoundContext> animation_sounds;
    std::optional<EntityAudioContext> entity_audio_pass;
    MusicState music;
    MusicTrackTable music_tracks;
    bool music_tracks_filled = false;
    std::mt19937 music_rng;  // seeded with kMusicSeed at start-up with the loop clocks
    MusicSky music_sky;
    std::optional<MusicContext> music_context;  // set with the host callbacks

    AudioState() = default;
    AudioState(const AudioState&) = delete;
    AudioState& operator=(const AudioState&) = delete;
    ~AudioState() {
        client.shutdown();
        // KR_AUDIODEBUG: how the host ended, once it is reaped.
        if (const std::optional<int> code = client.host_exit_code(); code && audio_switches().debug)
            std::printf("audio host exit code %d\n", *code);
    }
};

}  // namespace kr
