#pragma once
// The work after a frame's submission: the read-back dumps, the picture of
// the last frame or of the KR_SHOTSEQ sequence, and the end-of-run report.
#include "core/state_hash.h"

namespace kr {

struct Engine;

// What the state hash line reads: the tick, the view and the last read-backs.
StateHashSources state_hash_sources(const Engine& e);

// Returns true when this was the last frame of the run.
bool finish_frame_reads(Engine& e);

}  // namespace kr
