#ifndef KR_SPRITE_LAYERS_GLSL
#define KR_SPRITE_LAYERS_GLSL
// The three sprite layers: what the sprites kernel leaves for the render (and
// for any later kernel that draws into them). The simulation clears all three
// every frame before the sprites passes; each is indexed by window cell like
// `cells`, so a sprite pixel is drawn at one pixel per cell.
//
// spriteLayer0 (binding 21), one word per cell, 0 = nothing drawn:
//   bits  0..23  red, green, blue of the cell's winning sprite pixel (0xRRGGBB)
//   bit   24     drawn
//   bit   25     glowing: the render does not darken it by light
//   bits 26..31  opacity, the pixel's alpha >> 2 (1 to 63)
//   Writers use atomicMax, so among writers of one cell the most opaque, then
//   glowing, then brightest word wins whatever the order of the threads.
//
// spriteLayer1 (binding 54), one word per cell, all ones = no sprite: the
//   depth key of the front-most opaque sprite pixel, taken with atomicMin:
//   bits 14..31  the instance's z word (z_index x 100) + 131072, clamped to
//                0..262143: a higher z_index is behind a lower one
//   bits  0..13  the instance index, clamped to 16383: of equal z_index the
//                earlier instance is in front
//   Only the pixels whose key equals the cell's key draw into spriteLayer0, so
//   each cell has one winner, the same in every run.
//
// spriteLayer2 (binding 56), 1,769,472 bytes = 3 bytes per cell: cell i's
//   additive light at bytes 3i, 3i + 1, 3i + 2 (red, green, blue), each the
//   sum, saturated at 255, of the premultiplied additive pixels in front of
//   the cell's opaque sprite pixel. A saturated sum does not depend on the
//   order of the additions. The render adds it unlit over the cell.
#include "bind/spriteLayer0.glsl"
#include "bind/spriteLayer1.glsl"
#include "bind/spriteLayer2.glsl"

const uint kSpriteDrawn = 1u << 24;
const uint kSpriteGlowing = 1u << 25;
const uint kSpriteOpacityShift = 26u;
const uint kSpriteNoDepth = 0xFFFFFFFFu;

const int kSpriteZBias = 131072;
const uint kSpriteZMax = 262143u;
const uint kSpriteIndexMax = 16383u;

uint sprite_depth_key(int z_word, uint instance)
{
    uint z = uint(clamp(z_word + kSpriteZBias, 0, int(kSpriteZMax)));
    return (z << 14) | min(instance, kSpriteIndexMax);
}

// The spriteLayer0 word of a pixel of colour 0xRRGGBB at opacity 1..63.
uint sprite_word(uint rgb, uint opacity, bool glowing)
{
    return (opacity << kSpriteOpacityShift) | (glowing ? kSpriteGlowing : 0u) | kSpriteDrawn | (rgb & 0xFFFFFFu);
}

float sprite_opacity(uint word) { return float(word >> kSpriteOpacityShift) / 63.0; }

// Adds v (0..255) to byte b of spriteLayer2, saturating at 255.
void sprite_light_add_byte(uint b, uint v)
{
    uint w = b >> 2u, shift = (b & 3u) * 8u;
    if (v == 0u || w >= uint(spriteLayer2.length()))
        return;
    uint seen = spriteLayer2[w];
    for (;;) {
        uint now = (seen >> shift) & 0xFFu;
        uint sum = min(now + v, 255u);
        if (sum == now)
            return;
        uint want = (seen & ~(0xFFu << shift)) | (sum << shift);
        uint was = atomicCompSwap(spriteLayer2[w], seen, want);
        if (was == seen)
            return;
        seen = was;
    }
}

// Adds premultiplied 0xRRGGBB light to window cell i.
void sprite_light_add(uint i, uint rgb)
{
    sprite_light_add_byte(3u * i, (rgb >> 16) & 0xFFu);
    sprite_light_add_byte(3u * i + 1u, (rgb >> 8) & 0xFFu);
    sprite_light_add_byte(3u * i + 2u, rgb & 0xFFu);
}

// The additive light of window cell i, 0..1 per channel.
vec3 sprite_light(uint i)
{
    uint b = 3u * i, w = b >> 2u, shift = (b & 3u) * 8u;
    uint last = uint(spriteLayer2.length()) - 1u;
    // The three bytes span the word at w and, from byte 2 of it on, the next.
    uvec2 pair = uvec2(spriteLayer2[min(w, last)], spriteLayer2[min(w + 1u, last)]);
    uint bytes = shift == 0u ? pair.x : (pair.x >> shift) | (pair.y << (32u - shift));
    return vec3(float(bytes & 0xFFu), float((bytes >> 8) & 0xFFu), float((bytes >> 16) & 0xFFu)) / 255.0;
}
#endif
