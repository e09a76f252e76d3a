#pragma once
// The work after a frame's submission: the read-back dumps, the picture of
// the last frame or of the KR_SHOTSEQ sequence, and the end-of-run report.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/diagnostics/state_hash.h"

namespace kr {

struct FrameState;
struct ViewState;
struct MaterialState;
struct ReadBacks;
struct RunOptions;
struct RunProfile;
class EntityRuntime;

// What the state hash line reads: the tick, the view and the last read-backs.
StateHashSources state_hash_sources(int tick, const ViewState& view, const ReadBacks& reads);

// What the picture frames print and write besides the frame and the view.
struct FrameReadSources {
    const RunOptions& options;
    const MaterialState& materials;
    const ReadBacks& reads;  // valid: both fences were waited for
    const RunProfile& profile;
    const EntityRuntime* entities;    // null without an entity world
    const char* column = nullptr;     // KR_COLUMN
    const char* cells = nullptr;      // KR_CELLS
    const char* histogram = nullptr;  // KR_MATHIST
    double time_of_day = 0;           // the stored time of day, for the state line
};

// The presented picture as packed RGB rows of the output size.
using PictureReader = std::function<std::vector<uint8_t>()>;

// On a frame whose render chose a picture: the cell dumps, then the picture
// (a sequence picture, or the shot and the end-of-run lines of the last
// frame). Returns true when this was the last frame of the run.
bool finish_frame_reads(const FrameState& frame, const ViewState& view, const FrameReadSources& src,
                        const PictureReader& read_picture);

}  // namespace kr
