#pragma once
// The engine-side bodies of the scripts' cell writes and debug marks. A cell
// written by a script goes into last frame's read-back, so that later reads of
// the same frame see it, and into the GPU window when the window holds it. A
// debug mark waits in a list that the frame draws once and empties.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "entities/cell_readback.h"

namespace kr {

// Writes bytes into one GPU buffer at a byte offset (the engine's gpu_write).
using GpuBytesWriter = std::function<void(uint64_t offset, const void* bytes, uint64_t size)>;

struct WindowOrigin {
    int32_t x = 0, y = 0;  // world cell at the GPU window's top-left
};

// What a cell write reaches; the engine core binds each member to its live state.
struct CellWriteTarget {
    std::function<CellReadback()> readback = {};  // last frame's read-back now
    std::function<WindowOrigin()> window = {};    // the GPU window's origin now
    size_t material_count = 0;
    std::mt19937* rng = nullptr;         // the shade of a cell the read-back does not hold
    GpuBytesWriter write_cells = {};     // the window's cell words, 4 bytes a cell
    GpuBytesWriter write_cell_aux = {};  // the window's companion bytes, 8 a cell
};

// Writes a material into world cell (x, y), keeping the cell's shade; material 0 clears the whole word. Nothing
// before the first read-back or for a material outside the table.
void set_cell(const CellWriteTarget& t, int x, int y, int material);

// Stores a whole cell word into the read-back and, where the GPU window holds the cell, into its cell words;
// the companion bytes stay.
void write_cell_word(const CellWriteTarget& t, int x, int y, uint32_t word);

struct DebugMark {
    double x = 0, y = 0;  // world cells
    std::string text;
    uint32_t colour = 0;  // 0xAARRGGBB
};

// Appends a mark of the text ("x" when empty) in the colour of r, g, b, each clamped to [0, 1].
void debug_mark(std::vector<DebugMark>& marks, double x, double y, const std::string& text, double r, double g,
                double b);

}  // namespace kr
