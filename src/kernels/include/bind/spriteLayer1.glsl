#ifndef KR_BIND_SPRITE_LAYER_1
#define KR_BIND_SPRITE_LAYER_1
layout(std430, set = 0, binding = 54) buffer SpriteLayer1Buf { uint spriteLayer1[]; };
#endif
