#include "audio/audio_client.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "audio/audio_event_list.h"
#include "audio/audio_ring.h"

namespace kr {

namespace {

constexpr std::string_view kEventPrefix = "event:/";

// The engine's audio messages are whole lines on standard output.
void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

AudioClient::~AudioClient() {
    // A client that was never shut down still takes its block's name and its host with it.
    if (mapping.is_open()) mapping.unlink_name();
    end_host();
}

bool AudioClient::launch_host(const std::string& game_folder, const std::string& host_program) {
    struct stat st {};
    if (::stat(host_program.c_str(), &st) != 0) {
        say("audio: " + host_program + " not found, no sound");
        return false;
    }
    char name[64];
    std::snprintf(name, sizeof name, "kr_audio_%lu", static_cast<unsigned long>(::getpid()));
    if (!mapping.create(name, kAudioBlockSize)) {
        // Only this process can own a name made of its id: one that is there already was left by an
        // earlier engine of the same id, killed before its host took the name, and is removed.
        if (errno != EEXIST) return false;
        SharedMemory::unlink_name(name);
        if (!mapping.create(name, kAudioBlockSize)) return false;
    }
    if (!mapping.map(kAudioBlockSize)) {
        mapping.unlink_name();
        return false;
    }
    block = static_cast<AudioBlock*>(mapping.view());
    audio_block_init(*block);

    std::string pid = std::to_string(static_cast<unsigned long>(::getpid()));
    if (!host_process.spawn(host_program, {game_folder, name, pid})) {
        mapping.unlink_name();
        say("audio: the host did not start, no sound");
        return false;
    }

    // A deadline rather than a count of short waits, which overrun on a busy machine.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
    bool ended = false;
    while (!ended && audio_status(*block) == AudioStatus::Starting) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        ended = host_process.wait_for_exit(static_cast<int>(std::min<std::int64_t>(left.count(), 10)));
    }
    AudioStatus status = audio_status(*block);
    if (status == AudioStatus::Ready) {
        say("audio: the game's FMOD Studio is up (Made with FMOD Studio by Firelight Technologies Pty "
            "Ltd.)");
        return true;
    }
    // A host that reported its failure ends right after; one that is still
    // starting is hung. Neither is left running or a zombie for the rest of the run.
    if (!ended && (status != AudioStatus::Failed || !host_process.wait_for_exit(kEndWaitMs))) end_host();
    // Even one that sets Ready as it is killed is not taken up any more.
    host_lost = true;
    mapping.unlink_name();
    std::string error = audio_error_text(*block);
    say("audio: no sound (" + (error.empty() ? std::string("the host gave up") : error) + ")");
    return false;
}

void AudioClient::shutdown() {
    if (block != nullptr) {
        push_command(static_cast<std::uint32_t>(AudioCommandType::Quit), 0, 0, 0, 0, {});
        mapping.unmap();
        block = nullptr;
    }
    if (mapping.is_open()) {
        mapping.unlink_name();
        mapping.close();
    }
    // A host that took the Quit ends within a loop pass; any other is ended here.
    if (host_process.is_open() && !host_process.wait_for_exit(kEndWaitMs)) end_host();
    host_process.close();
}

void AudioClient::end_host() {
    if (!host_process.is_open() || host_process.wait_for_exit(0)) return;
    // Not yet reaped, so the id is still our child's.
    ::kill(host_process.id(), SIGKILL);
    host_process.wait_for_exit(kEndWaitMs);
}

bool AudioClient::host_up() const {
    if (host_lost || block == nullptr || audio_status(*block) != AudioStatus::Ready) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_host_check) return true;
    next_host_check = now + kHostCheckEvery;
    if (!host_process.wait_for_exit(0)) return true;
    // Killed or ended without a Quit: nothing takes the ring any more.
    host_lost = true;
    say("audio: the host ended, no sound");
    return false;
}

bool AudioClient::is_ready() const { return host_up(); }

std::vector<std::string> AudioClient::event_paths() const {
    if (!host_up()) return {};
    return parse_audio_event_list(*block);
}

bool AudioClient::push_command(std::uint32_t type, std::int32_t id, float x, float y, float value,
                               std::string_view text, float z) {
    if (!host_up()) return false;
    bool is_event = type == static_cast<std::uint32_t>(AudioCommandType::Play) ||
                    type == static_cast<std::uint32_t>(AudioCommandType::Start);
    if (!is_event || text.starts_with(kEventPrefix)) return audio_ring_push(*block, type, id, x, y, z, value, text);
    char path[kAudioCommandTextSize];
    std::size_t n = std::min(text.size(), sizeof path - kEventPrefix.size());
    std::memcpy(path, kEventPrefix.data(), kEventPrefix.size());
    std::memcpy(path + kEventPrefix.size(), text.data(), n);
    return audio_ring_push(*block, type, id, x, y, z, value, std::string_view(path, kEventPrefix.size() + n));
}

void AudioClient::play_event(std::string_view path, float x, float y, float volume) {
    if (path.empty()) return;
    push_command(static_cast<std::uint32_t>(AudioCommandType::Play), 0, x, y, volume, path);
}

std::int32_t AudioClient::start_event(std::string_view path, float x, float y, float volume) {
    if (path.empty() || !host_up()) return 0;
    std::int32_t id = next_id;
    next_id = id + 1 > kLastId ? 1 : id + 1;
    if (!push_command(static_cast<std::uint32_t>(AudioCommandType::Start), id, x, y, volume, path)) return 0;
    audio_set_playing(*block, instance_slot(id), true);
    return id;
}

void AudioClient::stop_event(std::int32_t id, bool immediate) {
    if (id <= 0) return;
    AudioCommandType type = immediate ? AudioCommandType::StopNow : AudioCommandType::StopFade;
    push_command(static_cast<std::uint32_t>(type), id, 0, 0, 0, {});
}

void AudioClient::release_event(std::int32_t id) {
    if (id <= 0) return;
    push_command(static_cast<std::uint32_t>(AudioCommandType::Release), id, 0, 0, 0, {});
}

void AudioClient::set_event_position(std::int32_t id, float x, float y) {
    if (id <= 0) return;
    push_command(static_cast<std::uint32_t>(AudioCommandType::SetPosition), id, x, y, 0, {});
}

void AudioClient::set_event_parameter(std::int32_t id, std::string_view name, float value) {
    if (id <= 0) return;
    push_command(static_cast<std::uint32_t>(AudioCommandType::SetParameter), id, 0, 0, value, name);
}

void AudioClient::set_event_volume(std::int32_t id, float volume) {
    if (id <= 0) return;
    push_command(static_cast<std::uint32_t>(AudioCommandType::SetVolume), id, 0, 0, volume, {});
}

void AudioClient::set_listener(float x, float y, float z) {
    push_command(static_cast<std::uint32_t>(AudioCommandType::SetListener), 0, x, y, 0, {}, z);
}

bool AudioClient::is_event_playing(std::int32_t id) const {
    return id > 0 && host_up() && audio_playing(*block, instance_slot(id));
}

}  // namespace kr
