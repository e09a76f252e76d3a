// Start-up step 28: the audio host, unless KR_NOAUDIO is set or an automated
// run lacks KR_AUDIO. Whether it came up only decides the client's message.
#include "audio/audio_launch.h"
#include "audio/sounds/audio_state.h"
#include "core/startup/startup_steps.h"
#include "platform/game_folder.h"

namespace kr {

void start_audio(AudioState& audio, const std::string& wak_path, bool automated) {
    if (audio_host_wanted(automated)) audio.client.launch_host(game_folder(wak_path).string(), audio_host_program());
}

}  // namespace kr
