#pragma once
// The scripts' questions about the window's cells and the sky, and the fire
// they light: material at a cell, whether a box is in the window, the
// materials in it, the sky visibility, the solid cells of a box and ignition.
#include <vector>

#include "core/glue/window_view.h"
#include "gpu/edits_record.h"

namespace kr {

struct EntityHostHooks;
struct RuntimeCallbacks;
struct WorldState;

// At most this many records of the frame's cell-edit list before ignite_at drops further fires.
inline constexpr size_t kIgniteEditCap = 250;

void attach_cell_hooks(const WindowView& window, const WorldState& world, std::vector<EditRecord>& edits,
                       EntityHostHooks& hooks, RuntimeCallbacks& callbacks);

}  // namespace kr
