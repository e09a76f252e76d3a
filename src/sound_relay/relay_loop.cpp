/*
 * Runs the relay: serve drains the engine's command ring about every 8 ms, handle applies each
 * command to FMOD, and a sweep then frees slots whose sound has ended. A slot owns one tracked
 * instance, and its playing flag in the shared block is set and cleared along with it. Play
 * commands take no slot and cannot be addressed later.
 */
#include <chrono>
#include <string>
#include <thread>

#include "audio/audio_ring.h"
#include "sound_relay/sound_relay.h"

namespace kr {

// Returns 0 when the engine has exited or sent Quit, and the result of report_failure when the
// ring is broken.
int SoundRelay::serve(ProcessHandle& engine, bool engine_gone) {
    while (true) {
        if (engine_gone || (engine.is_open() && engine.wait_for_exit(0))) return 0;
        quit_ = false;
        AudioCommand command;
        while (audio_ring_take(block_, command)) handle(command);
        // Tested only after the drain, so commands queued behind a Quit are still handled.
        if (quit_) return 0;
        if (audio_ring_broken(block_))
            return report_failure("broken command ring (write count " + std::to_string(audio_write_count(block_)) +
                                  ", read count " + std::to_string(audio_read_count(block_)) + ")");
        check_instances();
        // FMOD Studio processes the queued calls in its update; without it, started sounds would
        // not progress.
        api_.system_update(system_);
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
}

void SoundRelay::handle(const AudioCommand& c) {
    std::size_t slot = instance_slot(c.id);
    InstanceSlot& entry = slots_[slot];
    // Unknown type numbers reach the default case and are ignored.
    switch (static_cast<AudioCommandType>(c.type)) {
    case AudioCommandType::Play:
    case AudioCommandType::Start: play(c); break;
    case AudioCommandType::SetPosition:
        if (entry.instance == nullptr) break;
        {
            // Velocity is the movement since the last position: from x = 100 to 104 it is 4. The
            // last position is therefore updated only afterwards.
            fmod::Attributes3d a = fmod_3d_attributes(c.x, c.y, c.z, c.x - entry.last_x, c.y - entry.last_y);
            api_.instance_set_3d_attributes(entry.instance, &a);
        }
        entry.last_x = c.x;
        entry.last_y = c.y;
        break;
    case AudioCommandType::SetParameter:
        if (entry.instance != nullptr) api_.instance_set_parameter_by_name(entry.instance, c.text, c.value, 0);
        break;
    case AudioCommandType::StopFade:
    case AudioCommandType::StopNow:
        if (entry.instance == nullptr) break;
        api_.instance_stop(entry.instance, c.type == static_cast<std::uint32_t>(AudioCommandType::StopNow)
                                               ? fmod::kStopImmediate
                                               : fmod::kStopAllowFadeout);
        // The handle is given up at once, even for a fade: FMOD destroys a released instance only
        // after it has stopped. The playing flag clears before the fade ends.
        drop_slot(slot, entry);
        break;
    case AudioCommandType::SetListener: {
        fmod::Attributes3d a = fmod_3d_attributes(c.x, c.y, c.z, 0, 0);
        fmod::Vector at{c.x, c.y, c.z};
        api_.system_set_listener_attributes(system_, 0, &a, &at);
        break;
    }
    case AudioCommandType::SetVolume:
        if (entry.instance != nullptr) api_.instance_set_volume(entry.instance, c.value);
        break;
    case AudioCommandType::Quit: quit_ = true; break;
    case AudioCommandType::Release:
        // Releases without stopping, so the sound plays on but can no longer be controlled.
        if (entry.instance != nullptr) drop_slot(slot, entry);
        break;
    default: break;
    }
}

void SoundRelay::play(const AudioCommand& c) {
    bool tracked = c.type == static_cast<std::uint32_t>(AudioCommandType::Start);
    fmod::EventDescription* description = descriptions_->get(c.text);
    if (log_ != nullptr) {
        std::fprintf(log_, "%s %s (%.0f, %.0f)\n",
                     description == nullptr ? "MISSING"
                     : tracked              ? "start"
                                            : "play",
                     c.text, c.x, c.y);
        std::fflush(log_);
    }
    // Comes after the log so that missing paths are recorded too.
    if (description == nullptr) return;
    fmod::EventInstance* instance = nullptr;
    if (api_.description_create_instance(description, &instance) != fmod::kOk || instance == nullptr) return;
    fmod::Attributes3d a = fmod_3d_attributes(c.x, c.y, c.z, 0, 0);
    // Placed before the start, so the sound does not begin at a default position.
    api_.instance_set_3d_attributes(instance, &a);
    // 0 and negative values mean no volume given and leave the event's own level; 0.5 would be
    // applied.
    if (c.value > 0.0f && c.value != 1.0f) api_.instance_set_volume(instance, c.value);
    api_.instance_start(instance);
    if (!tracked) {
        // FMOD keeps a released instance until it stops, so an untracked sound needs no further
        // care.
        api_.instance_release(instance);
        return;
    }
    std::size_t slot = instance_slot(c.id);
    InstanceSlot& entry = slots_[slot];
    // A Start on an occupied slot fades the old sound out and releases it before its handle is
    // overwritten. A Start that failed above leaves the old instance in place.
    if (entry.instance != nullptr) {
        api_.instance_stop(entry.instance, fmod::kStopAllowFadeout);
        api_.instance_release(entry.instance);
    }
    entry = {instance, c.x, c.y};
    audio_set_playing(block_, slot, true);
}

// Needs a non-null instance, which callers check; nulling it keeps later commands off the released
// handle.
void SoundRelay::drop_slot(std::size_t slot, InstanceSlot& entry) {
    api_.instance_release(entry.instance);
    entry.instance = nullptr;
    audio_set_playing(block_, slot, false);
}

void SoundRelay::check_instances() {
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        InstanceSlot& entry = slots_[slot];
        if (entry.instance == nullptr) continue;
        // Preset to stopped, so if the query fails without writing a state, the slot is freed
        // rather than held forever.
        int state = fmod::kPlaybackStopped;
        api_.instance_get_playback_state(entry.instance, &state);
        if (state == fmod::kPlaybackStopped) drop_slot(slot, entry);
    }
}

}  // namespace kr
