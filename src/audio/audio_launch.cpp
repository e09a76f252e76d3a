#include "audio/audio_launch.h"

#include "audio/audio_switches.h"
#include "platform/program_folder.h"

namespace kr {

bool audio_host_wanted(bool automated_run) {
    const AudioSwitches& switches = audio_switches();
    if (switches.no_audio) return false;
    return !automated_run || switches.audio;
}

std::string audio_host_program() { return (program_folder() / "sound_relay").string(); }

std::string audio_game_folder(const std::filesystem::path& wak_path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(wak_path, ec);
    if (ec) absolute = wak_path;
    std::filesystem::path folder = absolute.lexically_normal().parent_path();
    if (folder.filename() == "data") folder = folder.parent_path();
    return folder.string();
}

}  // namespace kr
