#pragma once
// Which frame ends an automated run and which frames take a picture of the
// KR_SHOTSEQ sequence.
#include <optional>
#include <string>

namespace kr {

struct RunOptions;

// KR_SHOTSEQ: "start:every:count".
struct ShotSequence {
    int start = 0, every = 1, count = 0;
};
std::optional<ShotSequence> parse_shot_sequence(const char* text);

struct LastFrameFlags {
    bool last_frame = false;
    bool sequence_shot = false;
    bool picture_frame = false;
};

// last_sequence_tick is the tick of the latest sequence picture (-1 before
// the first); time_limit_passed is the run-seconds limit of this frame.
LastFrameFlags decide_last_frame(const RunOptions& options, int tick, bool time_limit_passed,
                                 const std::optional<ShotSequence>& sequence, int last_sequence_tick);

// The shot path with its extension replaced by "_<tick>.png"; only a dot in
// the last path component starts an extension.
std::string sequence_picture_path(const std::string& shot, int tick);

// "ran %d frames at simulation speed x%d in %.2f s (%.2f ms per frame)\n".
std::string ran_line(int tick, int speed, double seconds);

}  // namespace kr
