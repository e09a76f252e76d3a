#pragma once
// The audio host: opens the engine's block, brings up FMOD Studio from the game
// folder with every bank, publishes the event list and serves the command ring
// until the engine quits or ends.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_block.h"
#include "platform/dynamic_library.h"
#include "platform/process_handle.h"
#include "sound_relay/event_description_cache.h"
#include "sound_relay/fmod_studio_api.h"

namespace kr {

// sound_relay <game-folder> <block-name> <engine-pid>; returns the exit code
// (2 for missing arguments or an engine id that is not a plain decimal number).
int sound_relay_main(int argc, char** argv);

fmod::Attributes3d fmod_3d_attributes(float x, float y, float z, float vx, float vy);

struct InstanceSlot {
    fmod::EventInstance* instance = nullptr;
    float last_x = 0.0f;
    float last_y = 0.0f;
};

class SoundRelay {
public:
    SoundRelay(AudioBlock& block, std::string game_folder);
    ~SoundRelay();
    SoundRelay(const SoundRelay&) = delete;
    SoundRelay& operator=(const SoundRelay&) = delete;

    // Loads the libraries and the banks and publishes the event list: 0 when the
    // block says Ready, else 5 with the failure in the block.
    int start();
    // Serves commands until Quit or until the engine has ended: 0. A ring whose
    // counters are out of step ends the host with 5 and the failure in the block.
    int serve(ProcessHandle& engine, bool engine_gone);

private:
    int report_failure(const std::string& message);
    std::vector<std::string> bank_files() const;
    // Visits the paths of a bank's events in the library's order until `visit` answers false.
    void for_each_event_path(fmod::Bank* bank, const std::function<bool(const char*)>& visit) const;
    void write_event_list_file(const char* file_name) const;
    void write_describe_file(const std::string& events, const char* file_name);
    void publish_event_list();
    void handle(const AudioCommand& command);
    void play(const AudioCommand& command);
    void drop_slot(std::size_t slot, InstanceSlot& entry);
    void check_instances();

    AudioBlock& block_;
    std::string game_folder_;
    DynamicLibrary core_;
    DynamicLibrary studio_;
    FmodStudioApi api_;
    fmod::System* system_ = nullptr;
    std::vector<fmod::Bank*> banks_;
    std::optional<EventDescriptionCache> descriptions_;
    std::vector<InstanceSlot> slots_;
    std::FILE* log_ = nullptr;
    bool quit_ = false;
};

}  // namespace kr
