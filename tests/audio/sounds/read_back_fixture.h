#pragma once
// Last frame's read-backs over a test's own records and window cells.
#include <cstdint>
#include <string>
#include <vector>

#include "entities/entity_state.h"
#include "gpu/read_backs.h"

namespace kr::test {

inline ReadBacks read_backs_of(const std::vector<EntityState>& records, const std::vector<uint32_t>& cells,
                               int32_t cells_x, int32_t cells_y) {
    ReadBacks r;
    r.cells_read = true;
    r.cells = cells.data();
    r.cells_x = cells_x;
    r.cells_y = cells_y;
    r.entities = reinterpret_cast<const uint8_t*>(records.data());
    r.entity_slots = uint32_t(records.size());
    return r;
}

// The lines that begin with the text.
inline std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& start) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.starts_with(start)) out.push_back(line);
    return out;
}

}  // namespace kr::test
