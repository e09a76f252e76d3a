#ifndef KR_BIND_SPRITE_LAYER_0
#define KR_BIND_SPRITE_LAYER_0
layout(std430, set = 0, binding = 21) buffer SpriteLayer0Buf { uint spriteLayer0[]; };
#endif
