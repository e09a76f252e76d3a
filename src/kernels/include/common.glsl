#ifndef KR_COMMON_GLSL
#define KR_COMMON_GLSL
// Shared by every kernel: the cell window and the two group shapes. Window
// kernels run 8 x 8 cells per group (128 x 72 groups over 1024 x 576 cells);
// per-record kernels run 64 records per group.
const uint kGridW = 1024u;
const uint kGridH = 576u;
const uint kGridCells = kGridW * kGridH;

#define KR_WINDOW_GROUP layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#define KR_RECORD_GROUP layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

// Whether window cell p lies inside the window, and its word index.
bool in_window(ivec2 p) { return p.x >= 0 && p.y >= 0 && p.x < int(kGridW) && p.y < int(kGridH); }
uint cell_index(ivec2 p) { return uint(p.y) * kGridW + uint(p.x); }

// Index of this invocation's window cell, or false when it lies outside the window.
bool window_cell(out uint index)
{
    uvec2 c = gl_GlobalInvocationID.xy;
    index = c.y * kGridW + c.x;
    return c.x < kGridW && c.y < kGridH;
}
#endif
