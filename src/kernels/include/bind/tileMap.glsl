#ifndef KR_BIND_TILE_MAP
#define KR_BIND_TILE_MAP
layout(std430, set = 0, binding = 43) buffer TileMapBuf { uint tileMap[]; };
#endif
