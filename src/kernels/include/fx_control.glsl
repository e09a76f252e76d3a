#ifndef KR_FX_CONTROL_GLSL
#define KR_FX_CONTROL_GLSL
// Word numbers of the effect control words fxCtl (binding 38);
// gpu/fx_control.h holds the same numbers for the host.
const uint kFxControlWords = 4100u;
const uint kFxControlSpawnWord = 0u;  // cleared before proj_spawn
const uint kFxControlShakeWord = 1u;  // int, 1,500 times the shake strength
#endif
