#pragma once
// What the engine's start-up needs to start the audio host: whether to start it,
// which program, and which game folder to hand it.
//
//     if (kr::audio_host_wanted(options_have_frames))
//         audio.launch_host(kr::audio_game_folder(wak_path), kr::audio_host_program());

#include <filesystem>
#include <string>

namespace kr {

// False with KR_NOAUDIO set; in an automated run only with KR_AUDIO set.
bool audio_host_wanted(bool automated_run);
// sound_relay beside the running program.
std::string audio_host_program();
// The absolute folder that holds the archive, or its parent when that folder is
// itself named "data".
std::string audio_game_folder(const std::filesystem::path& wak_path);

}  // namespace kr
