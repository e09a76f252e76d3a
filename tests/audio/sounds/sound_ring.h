#pragma once
// The client of the sound tests on a host that is ready at once, and the
// commands it queued, read from the ring as short texts:
//     "play <event> <x> <y>", "start <event> #<id>", "param #<id> <name> <value>",
//     "volume #<id> <value>", "position #<id> <x> <y>", "stop #<id> fade|now",
//     "release #<id>", "listener <x> <y> <z>".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_block.h"
#include "audio/audio_client.h"
#include "audio/audio_ring.h"
#include "platform/shared_memory.h"

namespace kr::test {

class SoundRing {
public:
    // Starts the ready host; false when the client did not come up.
    bool start(AudioClient& client) {
        ::testing::internal::CaptureStdout();
        const bool up = client.launch_host("/", KR_READY_AUDIO_HOST);
        ::testing::internal::GetCapturedStdout();
        const std::string name = "kr_audio_" + std::to_string(static_cast<unsigned long>(::getpid()));
        if (!up || !memory.open(name) || !memory.map(kAudioBlockSize)) return false;
        block = static_cast<AudioBlock*>(memory.view());
        return true;
    }

    // Every command queued since the last call.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        AudioCommand c{};
        while (block && audio_ring_take(*block, c)) out.push_back(text_of(c));
        return out;
    }

    // Marks an instance as ended, as the host does when its event stops.
    void end_instance(std::int32_t id) { audio_set_playing(*block, instance_slot(id), false); }

private:
    static std::string text_of(const AudioCommand& c) {
        char line[256];
        switch (static_cast<AudioCommandType>(c.type)) {
        case AudioCommandType::Play: std::snprintf(line, sizeof line, "play %s %g %g", c.text, c.x, c.y); break;
        case AudioCommandType::Start: std::snprintf(line, sizeof line, "start %s #%d", c.text, c.id); break;
        case AudioCommandType::SetParameter:
            std::snprintf(line, sizeof line, "param #%d %s %g", c.id, c.text, c.value);
            break;
        case AudioCommandType::SetVolume: std::snprintf(line, sizeof line, "volume #%d %g", c.id, c.value); break;
        case AudioCommandType::SetPosition:
            std::snprintf(line, sizeof line, "position #%d %g %g", c.id, c.x, c.y);
            break;
        case AudioCommandType::StopFade: std::snprintf(line, sizeof line, "stop #%d fade", c.id); break;
        case AudioCommandType::StopNow: std::snprintf(line, sizeof line, "stop #%d now", c.id); break;
        case AudioCommandType::Release: std::snprintf(line, sizeof line, "release #%d", c.id); break;
        case AudioCommandType::SetListener: std::snprintf(line, sizeof line, "listener %g %g %g", c.x, c.y, c.z); break;
        default: std::snprintf(line, sizeof line, "type %u", c.type); break;
        }
        return line;
    }

    SharedMemory memory;
    AudioBlock* block = nullptr;
};

}  // namespace kr::test
