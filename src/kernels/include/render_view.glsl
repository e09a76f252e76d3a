#ifndef KR_RENDER_VIEW_GLSL
#define KR_RENDER_VIEW_GLSL
// What the render kernels share: how window pixels map to window cells, the
// colour words, the sky constants and where each render pass leaves its
// results in the work buffers. Needs common.glsl, pc.glsl, ctrl.glsl and
// sky.glsl.
//
// Picture mapping. The zoom is PC.scale / 16 pixels per cell; the 1024 x 576
// cell window, scaled by it, is centred on the output: the crop is
// (1024 x zoom - ow) / 2 pixels horizontally and (576 x zoom - oh) / 2
// vertically, and the pixel centre (px + 0.5, py + 0.5) shows the window cell
// (px + 0.5 + crop) / zoom, moved by the camera's sub-cell offset (ctrl words
// 20 and 21, cells, at most 3 either way) so that scrolling between ticks is
// smooth. Cells beyond the window's edge repeat the edge cell.
//
// Work buffers between the passes:
//   work47  word 4 + cell: sky light of the cell (float 0..1), sky_cols
//   work48  word 4 + cell: light falling on the cell (packUnorm4x8 of rgb / 2), light_cells,
//           on the tiles a point light may reach; render pass 1 lights the others itself
//   work49  glow at half size (512 x 288), two planes of two words per texel
//           (packHalf2x16 of r, g and of b, 0): plane A at word 0, plane B after it;
//           glow pass 0 writes A, pass 1 blurs A into B across, pass 2 B into A down;
//           after the planes the sky layer: four words per cell, the sky behind it as
//           render pass 2 last drew it (three floats) and the sky generation it was
//           drawn in, then what the sky of the last frame depended on (the sky key,
//           sky_pictures.glsl) and the generation, which sky_cols moves on whenever
//           the key changes
//   work50  fog of war: 96 x 64 world blocks of 16 x 16 cells, indexed by the block's
//           world position modulo the map, two words each (the block's tag, its
//           visibility as a float 0..1), fog; after the map the key it was drawn
//           from (fog_sources.glsl), which sky_cols compares every frame
//   work57  .x per cell: the cell's final colour 0xAARRGGBB, render pass 1
//   work60  the picture without the HUD, ow x oh words, render pass 0 (the clip source)
//   work58  work60 at half size, clip_half
//   work59  the tiles a point light may reach (lit_tiles.glsl), the render recording

#include "sky_layout.glsl"

const float kMaxRenderOffset = 3.0;

float offset_word(uint w)
{
    float v = uintBitsToFloat(ctrl[w]);
    return isnan(v) || isinf(v) ? 0.0 : clamp(v, -kMaxRenderOffset, kMaxRenderOffset);
}

// The mapping of this frame, the same for every invocation: view_init()
// fills it once at the start of a kernel so per-cell code only reads it.
struct View {
    float zoom;
    vec2 crop;
    vec2 offset;  // the camera's sub-cell offset, cells
    ivec2 first;  // first visible cell, two to spare
    ivec2 size;   // visible cells, two to spare on each side
};
View view;

void view_init()
{
    view.zoom = float(max(pc.scale, 1)) / 16.0;
    view.crop = (vec2(float(kGridW), float(kGridH)) * view.zoom - vec2(float(pc.ow), float(pc.oh))) * 0.5;
    view.offset = vec2(offset_word(20u), offset_word(21u));
    view.first = ivec2(floor(view.crop / view.zoom + view.offset)) - 2;
    view.size = ivec2(ceil(vec2(float(pc.ow), float(pc.oh)) / view.zoom)) + 4;
}

// The window cell (unclamped) that the centre of output pixel p shows.
ivec2 pixel_cell(uvec2 p) { return ivec2(floor((vec2(p) + 0.5 + view.crop) / view.zoom + view.offset)); }

ivec2 clamp_cell(ivec2 c) { return clamp(c, ivec2(0), ivec2(int(kGridW) - 1, int(kGridH) - 1)); }

bool cell_visible(ivec2 c, int margin)
{
    return all(greaterThanEqual(c, view.first - margin)) && all(lessThan(c, view.first + view.size + margin));
}

// Colour words are 0xAARRGGBB; the picture's B8G8R8A8 bytes are the same word little-endian.
vec4 argb_unpack(uint c)
{
    return vec4(float((c >> 16) & 0xFFu), float((c >> 8) & 0xFFu), float(c & 0xFFu), float(c >> 24)) / 255.0;
}

uint argb_pack(vec3 rgb, float a)
{
    uvec4 v = uvec4(clamp(vec4(rgb, a), 0.0, 1.0) * 255.0 + 0.5);
    return (v.a << 24) | (v.r << 16) | (v.g << 8) | v.b;
}

// Render flags word (sky word 3).
const uint kFlagLighting = 1u;
const uint kFlagSkyDebug = 2u;  // the recording draws the world by render pass 3 instead of 1
const uint kFlagNoFog = 4u;
const uint kFlagNoGlow = 8u;

uint render_flags() { return sky[kSkyFlagsWord]; }

// Sky constants the render recording writes: a float word clamped to 0..1,
// 0 when it is not a number.
float sky_unit(uint w)
{
    float v = uintBitsToFloat(sky[w]);
    return isnan(v) ? 0.0 : clamp(v, 0.0, 1.0);
}
const uint kSkyStormAlpha = kSkyWeatherWord + 6u;
const uint kSkySunsetAlpha = kSkyWeatherWord + 8u;

// Fraction of the day, 0 at noon, 0.5 at midnight.
float day_fraction() { return uintBitsToFloat(sky[kSkyDayFractionWord]); }
float daylight() { return 0.5 + 0.5 * cos(6.2831853 * day_fraction()); }

// Sky colour behind the window row y: a gradient from the top of the picture
// to its bottom that darkens toward night, warms near dawn and dusk (as far
// as the sunset alpha allows) and greys under storm clouds.
vec3 sky_gradient(float y)
{
    float d = daylight();
    float t = clamp((y - float(view.first.y)) / float(view.size.y), 0.0, 1.0);
    vec3 top = mix(vec3(0.02, 0.03, 0.09), vec3(0.26, 0.50, 0.88), d);
    vec3 low = mix(vec3(0.07, 0.09, 0.19), vec3(0.70, 0.83, 0.96), d);
    float dusk = pow(1.0 - abs(2.0 * d - 1.0), 3.0) * sky_unit(kSkySunsetAlpha);
    low = mix(low, vec3(0.95, 0.55, 0.30), dusk * 0.6);
    vec3 storm = vec3(0.30, 0.32, 0.36) * mix(0.2, 1.0, d);
    return mix(mix(top, low, t * t), storm, sky_unit(kSkyStormAlpha) * 0.75);
}

// Weather fog: everything fades toward a haze of the time of day.
vec3 weather_fog(vec3 colour)
{
    return mix(colour, vec3(0.55, 0.58, 0.62) * mix(0.15, 1.0, daylight()), sky_unit(kSkyFogWord) * 0.5);
}

// Sky-exposure grid: 18 x 11 blocks of 64 cells from world block (bx0, by0),
// written each frame at the word index in sky word 60, from the view of the
// last cell read-back (a block behind at most after a scroll). The light of
// a cell lies between the exposures of the four block centres around it
// (bilinear; the edge blocks reach to the grid's border), so no block edge
// shows. Without a grid, or with one whose origin is not near the view's
// (never written, or from another place), the sky is taken as open: 1.
float sky_block_exposure(uint g, ivec2 b)
{
    b = clamp(b, ivec2(0), ivec2(kSkyGridColumns - 1, kSkyGridRows - 1));
    float v = uintBitsToFloat(sky[g + 2u + uint(b.y * kSkyGridColumns + b.x)]);
    return isnan(v) ? 1.0 : clamp(v, 0.0, 1.0);
}

float sky_exposure(ivec2 world)
{
    uint g = sky[kSkyBlockWord];
    if (g == 0u || g + kSkyBlockWords > uint(sky.length()))
        return 1.0;
    ivec2 origin = ivec2(int(sky[g]), int(sky[g + 1u]));
    ivec2 lag = origin - (ivec2(pc.view_x, pc.view_y) >> 6);
    if (any(greaterThan(abs(lag), ivec2(1))))
        return 1.0;
    // Block coordinates of the cell's centre, measured from the first block's centre.
    ivec2 rel = world - origin * 64 - 32;
    ivec2 b = rel >> 6;
    vec2 t = (vec2(rel & 63) + 0.5) / 64.0;
    float top = mix(sky_block_exposure(g, b), sky_block_exposure(g, b + ivec2(1, 0)), t.x);
    float bottom = mix(sky_block_exposure(g, b + ivec2(0, 1)), sky_block_exposure(g, b + ivec2(1, 1)), t.x);
    return mix(top, bottom, t.y);
}

// Glow planes in work49.
const uvec2 kGlowSize = uvec2(kGridW / 2u, kGridH / 2u);
const uint kGlowPlaneWords = 2u * (kGridW / 2u) * (kGridH / 2u);

// The sky layer in work49, after the two glow planes.
const uint kSkyLayerWord = 2u * kGlowPlaneWords;
const uint kSkyKeyWord = kSkyLayerWord + 4u * kGridW * kGridH;

// Fog map in work50.
const ivec2 kFogMap = ivec2(96, 64);
const int kFogBlock = 16;

int wrap(int v, int n) { return v - n * int(floor(float(v) / float(n))); }
uint fog_slot(ivec2 block) { return uint(wrap(block.y, kFogMap.y) * kFogMap.x + wrap(block.x, kFogMap.x)); }
uint fog_tag(ivec2 block) { return 0x80000000u | (uint(block.y & 0x7FFF) << 16) | uint(block.x & 0xFFFF); }
#endif
