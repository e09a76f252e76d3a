#pragma once
// The engine's side of the audio link: creates the shared block, starts the
// audio host and turns sound requests into commands in the block's ring. After
// start-up no operation waits or blocks; a request that cannot be queued is
// dropped. The operations test the host's pidfd without waiting, at most once
// in 50 ms so that they make no system call of their own, and a host that ends
// on its own is reaped and the link goes silent with one line.
//
// Use from the engine's start-up:
//     kr::AudioClient audio;                        // before the frame loop
//     audio.launch_host(game_folder, bin_dir + "/sound_relay");
//     ...                                           // frame loop: play_event, start_event, ...
//     audio.shutdown();                             // once, in the clean-up

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_block.h"
#include "platform/process_handle.h"
#include "platform/shared_memory.h"

namespace kr {

class AudioClient {
public:
    AudioClient() = default;
    ~AudioClient();
    AudioClient(const AudioClient&) = delete;
    AudioClient& operator=(const AudioClient&) = delete;

    // Creates the block, starts the host program with the game folder and waits
    // 10 s at most for it to report in; a host still starting then is killed and
    // reaped. Prints one "audio: ..." line; the result says whether the host is up.
    bool launch_host(const std::string& game_folder, const std::string& host_program);
    // Queues Quit, unmaps the block and reaps the host, killing it when it has
    // not ended within a second.
    void shutdown();

    bool is_ready() const;
    std::vector<std::string> event_paths() const;

    bool push_command(std::uint32_t type, std::int32_t id, float x, float y, float value, std::string_view text,
                      float z = 0.0f);
    void play_event(std::string_view path, float x, float y, float volume);
    std::int32_t start_event(std::string_view path, float x, float y, float volume);
    void stop_event(std::int32_t id, bool immediate);
    void release_event(std::int32_t id);
    void set_event_position(std::int32_t id, float x, float y);
    void set_event_parameter(std::int32_t id, std::string_view name, float value);
    void set_event_volume(std::int32_t id, float volume);
    void set_listener(float x, float y, float z);
    bool is_event_playing(std::int32_t id) const;

    // The host's process id, 0 when none was started.
    pid_t host_process_id() const { return host_process.id(); }
    // The host's exit code once the client has reaped it.
    std::optional<int> host_exit_code() const { return host_process.exit_code(); }

private:
    static constexpr std::int32_t kLastId = 4095999;

    static constexpr int kStartWaitMs = 10000;
    static constexpr int kEndWaitMs = 1000;
    static constexpr std::chrono::milliseconds kHostCheckEvery{50};

    bool host_up() const;
    // Kills the host unless it has ended already, and reaps it.
    void end_host();

    SharedMemory mapping;
    // Testing the pidfd reaps an ended host, so the queries change it too.
    mutable ProcessHandle host_process;
    mutable bool host_lost = false;
    mutable std::chrono::steady_clock::time_point next_host_check{};
    AudioBlock* block = nullptr;
    std::int32_t next_id = 1;
};

}  // namespace kr
