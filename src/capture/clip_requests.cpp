/*
 * Starts a clip save on a key request or on the tick chosen for a test, and returns a message
 * naming the folder while its files may still be being written.
 */
#include <cstdio>

#include "capture/capture_state.h"

namespace kr {

std::optional<std::string> serve_clip_save(CaptureState& capture, bool key_request, int32_t tick,
                                           std::optional<int> test_frame) {
    const bool requested = key_request || (test_frame && *test_frame == tick);
    if (!requested || !capture.recorder) return std::nullopt;
    size_t frames = 0;
    const std::string folder = capture.recorder->save_clip_folder("clips", &frames);
    std::printf("saving the last %zu frames to %s%c", frames, folder.c_str(), '\n');
    return "clip: " + folder;
}

}  // namespace kr
