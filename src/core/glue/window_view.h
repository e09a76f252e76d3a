#pragma once
// The live sources of the window-cell hooks: last frame's cell read-back and
// its origin, the view origin now and the material records as uploaded. Each
// hook asks for the view when it runs, so it always sees the current frame.
#include "gpu/cell_blocks.h"

namespace kr {

struct SimulationFrame;
struct MappedBuffers;
struct ViewState;
struct MaterialState;

struct WindowView {
    const SimulationFrame& sim;
    const MappedBuffers& mapped;
    const ViewState& view;
    const MaterialState& materials;

    CellTestView now() const;
};

}  // namespace kr
