#pragma once
// The names and the report line of the pictures that end a run or belong to
// the KR_SHOTSEQ sequence (the render recording chooses those frames).
#include <string>

namespace kr {

// The shot path with its extension replaced by "_<tick>.png"; only a dot in
// the last path component starts an extension.
std::string sequence_picture_path(const std::string& shot, int tick);

// "ran %d frames at simulation speed x%d in %.2f s (%.2f ms per frame)\n".
std::string ran_line(int tick, int speed, double seconds);

}  // namespace kr
