#pragma once
// The frame's cell edits: the game logic and the callbacks append records
// under their own caps; once per frame the list moves into the mapped edits
// buffer, after the records already there, for the simulation's edits pass.
#include <cstdint>
#include <vector>

#include "gpu/edits_record.h"

namespace kr {

// Appends the records while the buffer holds at most 255 (256 in all), empties
// the list, and returns the buffer's record count. With `log`, every record of
// the buffer is printed.
uint32_t move_cell_edits(std::vector<EditRecord>& list, void* edits_mapped, int frame, bool log);

}  // namespace kr
