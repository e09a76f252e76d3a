#pragma once
// The engine's sound for one run: the one audio client, made before the frame
// loop, and the run-long state of the entity sounds. Going away shuts the link
// down, so no audio host and no shared block outlive the engine, also when an
// exception ends the run.
#include <optional>

#include "audio/audio_client.h"
#include "audio/sounds/audio_loop_table.h"
#include "audio/sounds/entity_sounds.h"
#include "audio/sounds/impact_sounds.h"

namespace kr {

struct AudioState {
    AudioClient client;
    AudioLoopTable loops;  // the started AudioLoopComponents
    // Over the client, the loops and the entity world; set with the host callbacks.
    std::optional<EntitySoundContext> entity_sounds;
    ImpactMemories impacts;  // where and when each audio material last sounded on an impact

    AudioState() = default;
    AudioState(const AudioState&) = delete;
    AudioState& operator=(const AudioState&) = delete;
    ~AudioState() { client.shutdown(); }
};

}  // namespace kr
