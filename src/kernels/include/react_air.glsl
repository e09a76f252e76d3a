#ifndef KR_REACT_AIR_GLSL
#define KR_REACT_AIR_GLSL
// The air bit the six react phases of a step set in a cell of a tile where
// no work may change a cell: a cell that is not air gets it when a pair of
// the step joins it with an air cell. Horizontal and vertical pairs join a
// cell with its four neighbours, the diagonal phases with two of its four
// diagonal ones, by the parity of the step's frame; a pair exists only in a
// block that fits the window, which leaves out some pairs of the edge rows
// and columns in frames of odd parity (react.comp has the blocks).
//
// Include after bind/cells.glsl.
#include "cell_state.glsl"
#include "common.glsl"

bool air_at(ivec2 p) { return in_window(p) && cell_material(cells[cell_index(p)]) == 0u; }

bool react_air_bit(ivec2 p, int frame)
{
    int f = frame & 1;
    // The blocks of a horizontal pair of row y start on row y or y - 1,
    // whichever has the frame's parity; so do those of a vertical pair of
    // column x.
    bool rows = (p.y & 1) == f ? p.y + 1 < int(kGridH) : p.y >= 1;
    bool cols = (p.x & 1) == f ? p.x + 1 < int(kGridW) : p.x >= 1;
    bool main_diagonal = ((p.x + p.y) & 1) == f;
    ivec2 d0 = main_diagonal ? ivec2(1, 1) : ivec2(-1, 1);
    return (rows && (air_at(p + ivec2(1, 0)) || air_at(p - ivec2(1, 0)))) ||
           (cols && (air_at(p + ivec2(0, 1)) || air_at(p - ivec2(0, 1)))) || air_at(p + d0) || air_at(p - d0);
}
#endif
