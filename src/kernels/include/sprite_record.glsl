#ifndef KR_SPRITE_RECORD_GLSL
#define KR_SPRITE_RECORD_GLSL
// One sprite instance in entInst (binding 20): 16 words, made on the host by
// pack_body_image (entities/sprite_frames.h) and, for words 12 to 15, by the
// sprite animations.
//   0       the entity slot it follows
//   1, 2    origin x, y: the image point placed at the slot's position
//   3       z_index x 100 (signed)
//   4..7    stand image: atlas offset, width, height, ticks << 16 | frames
//   8..11   walk image, the same four words
//   12..15  animation block, all zero for none: atlas offset,
//           frame wait << 16 | frame count, start tick (its complement for a
//           looping animation), frame height << 16 | frame width
// An image's frames lie one after another in entTex (binding 19), width x
// height words of 0xAARRGGBB each, in rows.
#include "bind/entInst.glsl"

const uint kSpriteRecordWords = 16u;
const uint kSpriteAnimWord = 12u;

// Frame f of an image starts at offset + f x width x height.
struct SpriteImage {
    uint offset;
    ivec2 size;
    uint frame;
};

struct SpriteRecord {
    int slot;
    ivec2 origin;
    int z;
    uvec4 stand;
    uvec4 walk;
    uvec4 anim;
};

SpriteRecord sprite_record(uint instance)
{
    uint b = instance * kSpriteRecordWords;
    SpriteRecord r;
    r.slot = int(entInst[b]);
    r.origin = ivec2(int(entInst[b + 1u]), int(entInst[b + 2u]));
    r.z = int(entInst[b + 3u]);
    r.stand = uvec4(entInst[b + 4u], entInst[b + 5u], entInst[b + 6u], entInst[b + 7u]);
    r.walk = uvec4(entInst[b + 8u], entInst[b + 9u], entInst[b + 10u], entInst[b + 11u]);
    uint w = b + kSpriteAnimWord;
    r.anim = uvec4(entInst[w], entInst[w + 1u], entInst[w + 2u], entInst[w + 3u]);
    return r;
}

bool sprite_record_exists(uint instance) { return (instance + 1u) * kSpriteRecordWords <= uint(entInst.length()); }

// A stand or walk image at tick now: its frames play in a loop, ticks each.
SpriteImage sprite_still_image(uvec4 words, int now)
{
    uint frames = clamp(words.w & 0xFFFFu, 1u, 64u), ticks = max(words.w >> 16, 1u);
    return SpriteImage(words.x, ivec2(words.yz), (uint(max(now, 0)) / ticks) % frames);
}

// The animation block at tick now. A looping animation runs from its start
// round and round; a one-shot plays once and then holds its last frame.
SpriteImage sprite_anim_image(uvec4 words, int now)
{
    uint count = max(words.y & 0xFFFFu, 1u), wait = max(words.y >> 16, 1u);
    bool looping = int(words.z) < 0;
    int start = looping ? int(~words.z) : int(words.z);
    uint step = uint(max(now - start, 0)) / wait;
    uint frame = looping ? step % count : min(step, count - 1u);
    return SpriteImage(words.x, ivec2(int(words.w & 0xFFFFu), int(words.w >> 16)), frame);
}

bool sprite_has_anim(uvec4 anim) { return any(notEqual(anim, uvec4(0u))); }
#endif
