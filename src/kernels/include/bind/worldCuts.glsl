#ifndef KR_BIND_WORLD_CUTS
#define KR_BIND_WORLD_CUTS
layout(std430, set = 0, binding = 55) buffer WorldCutsBuf { uint worldCuts[]; };
#endif
