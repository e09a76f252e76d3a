#pragma once
// The diagnostic dumps of the last cell read-back that environment switches
// ask for on a picture frame: KR_MATHIST, KR_COLUMN and KR_CELLS.
#include <cstdint>
#include <string>
#include <vector>

namespace kr {

// The host's view of the window's cells; cells is null until a simulation
// with the cell read-back has finished.
struct CellDumpWorld {
    const uint32_t* cells = nullptr;                  // 1024 x 576 words, material in the low 16 bits
    int origin_x = 0, origin_y = 0;                   // world cell of word 0
    const std::vector<std::string>* names = nullptr;  // material names by index
    const std::vector<uint32_t>* flags = nullptr;     // GPU flag word by index
};

// Each returns the dump's lines for the switch's value (null: switch not set).
std::string material_histogram_dump(const CellDumpWorld& w, const char* value);
std::string column_dump(const CellDumpWorld& w, const char* value);
std::string cells_around_dump(const CellDumpWorld& w, const char* value);

}  // namespace kr
