#ifndef KR_BIND_SPRITE_LAYER_2
#define KR_BIND_SPRITE_LAYER_2
layout(std430, set = 0, binding = 56) buffer SpriteLayer2Buf { uint spriteLayer2[]; };
#endif
