// A host for the sound tests: it reports Ready at once and takes no commands,
// so the test reads the ring itself. It ends with the client's Quit or when
// the engine process has gone.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "audio/audio_block.h"
#include "audio/audio_ring.h"
#include "platform/shared_memory.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    kr::SharedMemory block_memory;
    if (!block_memory.open(argv[2]) || !block_memory.map(kr::kAudioBlockSize)) return 3;
    kr::AudioBlock& block = *static_cast<kr::AudioBlock*>(block_memory.view());
    kr::audio_set_status(block, kr::AudioStatus::Ready);
    const pid_t engine = static_cast<pid_t>(std::atol(argv[3]));
    constexpr auto kQuit = static_cast<std::uint32_t>(kr::AudioCommandType::Quit);
    for (;;) {
        const std::uint32_t written = kr::audio_write_count(block);
        if (written > 0 && block.commands[(written - 1) % kr::kAudioRingSize].type == kQuit) return 0;
        if (::kill(engine, 0) != 0) return 0;
        ::usleep(2000);
    }
}
