#ifndef KR_PASS_VARIANT_GLSL
#define KR_PASS_VARIANT_GLSL
// The pass a pipeline of the kernel was built for (specialisation constant 0;
// gpu/kernel_passes.h lists the kernels built per pass), or -1 in the
// pipeline that reads pass_ from the push block. Branches on kernel_pass()
// leave the other passes' code out of a pipeline built for one pass: a CPU
// driver runs every compiled instruction of a kernel, taken or not.
#include "pc.glsl"

layout(constant_id = 0) const int kBuiltPass = -1;

int kernel_pass() { return kBuiltPass >= 0 ? kBuiltPass : pc.pass_; }
#endif
