#version 450
// Fills the picture with one colour, for the presentation test.
layout(local_size_x = 64) in;
layout(std430, set = 0, binding = 2) buffer OutPix { uint px[]; };
layout(push_constant) uniform Fill { uint count; uint colour; } fill;

void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i < fill.count) px[i] = fill.colour;
}
