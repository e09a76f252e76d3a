#version 450
// Appends to the log that starts at word 1 of binding 0, word 0 counting the
// entries, one pair per dispatch: the pass its pipeline was built for (-1 for
// the pipeline that reads the push block) and pass_ as pushed.
#include "pass_variant.glsl"

layout(local_size_x = 1) in;
layout(std430, set = 0, binding = 0) buffer Out { int words[]; };

void main()
{
    int n = atomicAdd(words[0], 1);
    words[1 + 2 * n] = kBuiltPass;
    words[2 + 2 * n] = pc.pass_;
}
