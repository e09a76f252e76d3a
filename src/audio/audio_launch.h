#pragma once
// What the engine's start-up needs to start the audio host: whether to start it,
// and which program; the game folder is platform/game_folder.h's.
//
//     if (kr::audio_host_wanted(options_have_frames))
//         audio.launch_host(kr::game_folder(wak_path).string(), kr::audio_host_program());

#include <string>

namespace kr {

// False with KR_NOAUDIO set; in an automated run only with KR_AUDIO set.
bool audio_host_wanted(bool automated_run);
// sound_relay beside the running program.
std::string audio_host_program();

}  // namespace kr
