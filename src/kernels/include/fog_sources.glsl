#ifndef KR_FOG_SOURCES_GLSL
#define KR_FOG_SOURCES_GLSL
// What the fog of war is drawn from, and the key of the map that fog keeps in
// work50 (render_view.glsl): the map is drawn again only when the key moves.
// Drawing is idempotent for the same inputs (a block keeps the most it was
// ever uncovered), so a map kept while nothing it is drawn from moved is the
// map a fresh draw leaves. Needs pc.glsl, ctrl.glsl, matTables.glsl,
// work50.glsl and render_view.glsl.

const uint kMaxFogRadii = 16u;
const uint kMaxFogHoles = 64u;

// The fog-radius table (x, y, radius per entity) and the fog holes (x, y,
// scale, alpha and two more words each) in matTables, and how many of each
// are read.
struct FogSources {
    uint radii, holes;
    uint radius_count, hole_count;
};

float fog_table_count(uint at, uint limit)
{
    if (at >= uint(matTables.length()))
        return 0.0;
    float c = uintBitsToFloat(matTables[at]);
    return isnan(c) ? 0.0 : clamp(c, 0.0, float(limit));
}

FogSources fog_sources(uint n)
{
    FogSources s;
    s.radii = 10u * n + 9735u;
    s.holes = 10u * n + 9350u;
    s.radius_count = uint(fog_table_count(s.radii, kMaxFogRadii));
    s.hole_count = uint(fog_table_count(s.holes, kMaxFogHoles));
    if (s.radii + 1u + 3u * s.radius_count > uint(matTables.length()))
        s.radius_count = 0u;
    if (s.holes + 1u + 6u * s.hole_count > uint(matTables.length()))
        s.hole_count = 0u;
    return s;
}

// The first world block of the map's window.
ivec2 fog_first_block() { return ivec2(floor(vec2(pc.view_x, pc.view_y) / float(kFogBlock))); }

// The key: a marker no zeroed buffer holds, the first block, the player's
// position words (ctrl 12 and 13), the material count, the two counts, then
// the records in use (zero past them).
const uint kFogKeyHead = 8u;
const uint kFogKeyWords = kFogKeyHead + 3u * kMaxFogRadii + 6u * kMaxFogHoles;

uint fog_key_word(uint k, FogSources s, uint n)
{
    uint hole_words = kFogKeyHead + 3u * kMaxFogRadii;
    if (k >= hole_words)
        return k - hole_words < 6u * s.hole_count ? matTables[s.holes + 1u + k - hole_words] : 0u;
    if (k >= kFogKeyHead)
        return k - kFogKeyHead < 3u * s.radius_count ? matTables[s.radii + 1u + k - kFogKeyHead] : 0u;
    ivec2 first = fog_first_block();
    uint head[8] = uint[8](0x466f6731u, uint(first.x), uint(first.y), ctrl[12], ctrl[13], n, s.radius_count,
                           s.hole_count);
    return head[k];
}

// After the map in work50: the key of the map as fog last drew it, this
// frame's key, and whether the two differ (1: fog draws the map this frame).
const uint kFogKeyWord = 2u * uint(kFogMap.x * kFogMap.y);
const uint kFogNextKeyWord = kFogKeyWord + kFogKeyWords;
const uint kFogDueWord = kFogNextKeyWord + kFogKeyWords;

// Run by one invocation before fog: this frame's key, and whether it moved.
// sky_cols runs every frame, fog only in frames with a tick, so the key of
// the map is taken over by fog when it draws, not here.
void keep_fog_key(uint n)
{
    FogSources s = fog_sources(n);
    bool same = true;
    for (uint k = 0u; k < kFogKeyWords; ++k) {
        uint w = fog_key_word(k, s, n);
        same = same && work50[kFogKeyWord + k] == w;
        work50[kFogNextKeyWord + k] = w;
    }
    work50[kFogDueWord] = same ? 0u : 1u;
}

// Run by one invocation of fog as it draws: the map now holds this key.
void take_fog_key()
{
    for (uint k = 0u; k < kFogKeyWords; ++k)
        work50[kFogKeyWord + k] = work50[kFogNextKeyWord + k];
}
#endif
