#version 450
// Kernel "fx_hand": one group of 64 lanes, every frame with entity slots in use, before proj_spawn:
// draws the HandPool (hand_pool.glsl) into spriteLayer0 with atomicMax: the
// player's arm with its pivot on the arm root, the cape at its origin (both
// mirrored when the player, slot 0, faces left), the player's held picture
// from the hand lanes of slot 0 (entity_state.glsl) with its grip at the
// arm's hand point (without an arm at the record position + (facing x 4,
// box middle)), turned towards the aim plus the rotation, set back along the
// aim by the recoil offset and flipped upright when facing left, and each NPC's held picture
// turned towards its aim about the grip, which sits at the NPC's hand
// (record position + (facing x 4, box middle)); pictures of NPCs facing
// left are flipped so that they stay upright. The lanes share the window
// cells under each picture.
#include "common.glsl"
#include "pc.glsl"
#include "fx_tables.glsl"
#include "bind/fxTex.glsl"
#include "bind/ents.glsl"
#include "hand_pool.glsl"
#include "sprite_layers.glsl"

KR_RECORD_GROUP

uint pool(uint word) { return fxTex[kFxPoolEngineBase + word]; }
float pool_float(uint word) { return uintBitsToFloat(pool(word)); }
vec2 pool_vec2(uint word) { return vec2(pool_float(word), pool_float(word + 1u)); }

// A picture of `size` texels from fxTex word `texels`: the picture point `anchor`
// on the world point `at`, turned by `dir` (cos, sin), x mirrored by mirror_x, y by mirror_y.
struct Picture {
    uint texels;
    ivec2 size;
    vec2 anchor;
    vec2 at;
    vec2 dir;
    vec2 mirror;
};

void draw_cell(Picture p, ivec2 c)
{
    // The cell centre in the picture, turned back.
    vec2 l = vec2(c) + 0.5 - (p.at - vec2(pc.view_x, pc.view_y));
    vec2 s = vec2(p.dir.x * l.x + p.dir.y * l.y, p.dir.x * l.y - p.dir.y * l.x) * p.mirror + p.anchor;
    ivec2 u = ivec2(floor(s));
    if (any(lessThan(u, ivec2(0))) || any(greaterThanEqual(u, p.size)))
        return;
    uint src = p.texels + uint(u.y * p.size.x + u.x);
    if (src >= uint(fxTex.length()))
        return;
    uint texel = fxTex[src];
    uint opacity = texel >> 26;
    if (opacity != 0u)
        atomicMax(spriteLayer0[cell_index(c)], sprite_word(texel, opacity, false));
}

void draw_picture(Picture p)
{
    if (p.size.x < 1 || p.size.y < 1 || p.size.x * p.size.y > 4096)
        return;
    float reach = length(max(abs(p.anchor), abs(vec2(p.size) - p.anchor))) + 1.0;
    vec2 at = p.at - vec2(pc.view_x, pc.view_y);
    ivec2 lo = ivec2(clamp(floor(at - reach), vec2(0.0), vec2(kGridW, kGridH)));
    ivec2 hi = ivec2(clamp(ceil(at + reach), vec2(0.0), vec2(kGridW, kGridH)));
    int w = hi.x - lo.x;
    int cells = w * (hi.y - lo.y);
    for (int k = int(gl_LocalInvocationID.x); k < cells; k += int(gl_WorkGroupSize.x))
        draw_cell(p, lo + ivec2(k % w, k / w));
}

void main()
{
    bool player = ents.length() > 0;
    vec2 player_at = player ? ents[0].a.xy : vec2(0.0);
    vec2 player_mirror = vec2(player && ents[0].st.y < 0 ? -1.0 : 1.0, 1.0);
    if (player && pool(kHandArmPresent) == 1u) {
        Picture arm = Picture(pool(kHandArmTexels), ivec2(pool(kHandArmSize), pool(kHandArmSize + 1u)),
                              pool_vec2(kHandArmPivot), player_at + pool_vec2(kHandArmRoot) * player_mirror,
                              vec2(1.0, 0.0), player_mirror);
        draw_picture(arm);
    }
    if (player && ents[0].ex15.z != 0.0) {
        vec4 lane = ents[0].ex15, picture = ents[0].ex17, grip = ents[0].ex18;
        vec2 mirror = player_mirror;
        vec2 hand = player_at + vec2(4.0 * mirror.x, 0.5 * (ents[0].box.z + ents[0].box.w));
        if (pool(kHandArmPresent) == 1u)
            hand = player_at + (pool_vec2(kHandArmRoot) + pool_vec2(kHandArmHand) - pool_vec2(kHandArmPivot)) * mirror;
        vec2 aim = lane.xy - hand;
        vec2 along = dot(aim, aim) > 0.0 ? normalize(aim) : vec2(mirror.x, 0.0);
        float turn = atan(along.y, along.x) + lane.w * mirror.x;
        Picture held = Picture(uint(picture.x), ivec2(picture.yz), grip.xy, hand - along * grip.z,
                               vec2(cos(turn), sin(turn)), vec2(1.0, mirror.x));
        draw_picture(held);
    }
    if (player && pool(kHandCapePresent) == 1u) {
        Picture cape = Picture(kFxPoolEngineBase + kHandCapeTexels, ivec2(kHandCapeSide), vec2(0.0),
                               player_at + pool_vec2(kHandCapeOrigin) * player_mirror, vec2(1.0, 0.0),
                               player_mirror);
        draw_picture(cape);
    }
    uint npcs = min(pool(kHandNpcCount), kHandNpcMax);
    for (uint i = 0u; i < npcs; ++i) {
        uint r = kHandNpcRecords + kHandNpcWords * i;
        int slot = int(pool(r)) - 1;
        if (slot < 1 || slot >= ents.length())
            continue;
        float facing = pool_float(r + 6u);
        vec2 hand = ents[slot].a.xy + vec2(facing, pool_float(r + 7u));
        vec2 aim = pool_vec2(r + 8u) - hand;
        Picture held = Picture(pool(r + 1u), ivec2(pool_vec2(r + 2u)), vec2(float(int(pool(r + 4u))), pool_float(r + 5u)),
                               hand, dot(aim, aim) > 0.0 ? normalize(aim) : vec2(1.0, 0.0),
                               vec2(1.0, facing < 0.0 ? -1.0 : 1.0));
        draw_picture(held);
    }
}
