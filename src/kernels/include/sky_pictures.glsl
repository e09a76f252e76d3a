#ifndef KR_SKY_PICTURES_GLSL
#define KR_SKY_PICTURES_GLSL
// The sky behind air, drawn from the sky atlas's pictures (sky_layout.glsl)
// one texel per window cell, back to front:
//   the colour table's gradient for the time of day (the table holds the day
//     across, from the first column at day fraction 0; down, the gradient
//     from the zenith to the horizon, then the light that tints every picture,
//     then the colour of the sunset line);
//   the background; the gradient again at the gradient alpha (weather 7);
//   the sunset line, added at the sunset alpha (weather 8);
//   the far mountains, the far clouds, the middle mountains, the near clouds,
//   the three storm-cloud layers at the storm alpha (weather 6) and the near
//   mountains; then a little of the noise picture, repeated both ways,
//   against banding.
// The horizon lies the parallax offset (weather 9) above the bottom of the
// visible cells; the near and middle mountains sit lower by weather 3 and 4.
// The clouds drift by weather 0 and hang weather 1 and 2 below the top;
// the storm clouds float weather 5 above the horizon. Each layer scrolls
// with the view at its own small fraction of it. Without a colour table (an
// atlas that did not load) the plain gradient of render_view.glsl is drawn.
// Needs render_view.glsl.
//
// The sky of a cell depends on nothing but the cell and the sky key below,
// so render pass 2 keeps what it drew in the sky layer of work49 and draws
// it again only in a new sky generation: while the view, the time of day
// (the colour table's column) and the weather stand still, the pictures are
// not drawn again.

float sky_weather(uint i)
{
    float v = uintBitsToFloat(sky[kSkyWeatherWord + i]);
    return isnan(v) || isinf(v) ? 0.0 : v;
}

// Texel (x, y) of picture i, x wrapping around; clear above and below the
// picture and for an empty one.
vec4 sky_texel(uint i, float x, float y)
{
    uint h = kSkyPictureWord + 3u * i;
    int w = int(sky[h + 1u]), rows = int(sky[h + 2u]);
    int ty = int(floor(y));
    if (w <= 0 || ty < 0 || ty >= rows)
        return vec4(0.0);
    uint at = sky[h] + uint(ty) * uint(w) + uint(wrap(int(floor(x)), w));
    return at < uint(sky.length()) ? argb_unpack(sky[at]) : vec4(0.0);
}

vec3 sky_over(vec3 under, vec4 layer, vec3 light, float alpha) { return mix(under, layer.rgb * light, layer.a * alpha); }

vec3 sky_colour(ivec2 c)
{
    uint table = kSkyPictureWord + 3u * kSkyColours;
    int columns = int(sky[table + 1u]), rows = int(sky[table + 2u]);
    if (columns <= 0 || rows < 3)
        return sky_gradient(float(c.y));
    vec2 s = vec2(c - view.first);
    float view_x = float(pc.view_x);
    float horizon = float(view.size.y) - sky_weather(9u);
    float drift = sky_weather(0u);

    // The day's column of the colour table.
    float column = floor(fract(day_fraction()) * float(columns));
    float steps = float(rows - 3);
    float g = clamp(s.y / max(horizon, 1.0), 0.0, 1.0) * steps;
    vec3 gradient = mix(sky_texel(kSkyColours, column, floor(g)).rgb,
                        sky_texel(kSkyColours, column, min(floor(g) + 1.0, steps)).rgb, fract(g));
    vec3 light = sky_texel(kSkyColours, column, float(rows - 2)).rgb;
    vec3 sunset = sky_texel(kSkyColours, column, float(rows - 1)).rgb;

    // Each layer: its row is s.y less the row of its top edge.
    float bg_rows = float(sky[kSkyPictureWord + 3u * kSkyBackground + 2u]);
    vec3 colour = sky_over(gradient, sky_texel(kSkyBackground, s.x + view_x * 0.02, s.y - horizon + bg_rows), light, 1.0);
    colour = mix(colour, gradient, clamp(sky_weather(7u), 0.0, 1.0));
    float line_rows = float(sky[kSkyPictureWord + 3u * kSkySunsetLine + 2u]);
    vec4 line = sky_texel(kSkySunsetLine, s.x + view_x * 0.02, s.y - horizon - 8.0 + line_rows);
    colour += line.rgb * line.a * sunset * clamp(sky_weather(8u), 0.0, 1.0);

    float far_rows = float(sky[kSkyPictureWord + 3u * kSkyMountainsFar + 2u]);
    colour = sky_over(colour, sky_texel(kSkyMountainsFar, s.x + view_x * 0.06, s.y - horizon - 24.0 + far_rows),
                      light, 1.0);
    colour = sky_over(colour, sky_texel(kSkyClouds2, s.x + view_x * 0.03 + drift * 0.6, s.y - 48.0 - sky_weather(2u)),
                      light, 0.85);
    float mid_rows = float(sky[kSkyPictureWord + 3u * kSkyMountains2 + 2u]);
    colour = sky_over(colour,
                      sky_texel(kSkyMountains2, s.x + view_x * 0.12, s.y - horizon - 40.0 - sky_weather(4u) + mid_rows),
                      light, 1.0);
    colour = sky_over(colour, sky_texel(kSkyClouds1, s.x + view_x * 0.05 + drift, s.y - 16.0 - sky_weather(1u)),
                      light, 1.0);

    float storm = clamp(sky_weather(6u), 0.0, 1.0);
    float storm_bottom = horizon - sky_weather(5u);
    for (uint k = 0u; k < 3u; ++k) {
        float fk = float(k);
        float storm_rows = float(sky[kSkyPictureWord + 3u * (kSkyStorm1 + k) + 2u]);
        vec4 cloud = sky_texel(kSkyStorm1 + k, s.x + view_x * (0.05 + 0.02 * fk) + drift * (1.5 + 0.5 * fk),
                               s.y - storm_bottom - 12.0 * fk + storm_rows);
        colour = sky_over(colour, cloud, light * 0.8, storm);
    }

    float near_rows = float(sky[kSkyPictureWord + 3u * kSkyMountains1 + 2u]);
    colour = sky_over(colour,
                      sky_texel(kSkyMountains1, s.x + view_x * 0.22, s.y - horizon - 64.0 - sky_weather(3u) + near_rows),
                      light, 1.0);
    float noise_rows = max(float(sky[kSkyPictureWord + 3u * kSkyNoise + 2u]), 1.0);
    float noise = sky_texel(kSkyNoise, s.x + view_x * 0.5, s.y - noise_rows * floor(s.y / noise_rows)).r;
    return colour + (noise - 0.5) * 0.03;
}

// The sky key: a marker no zeroed buffer holds, the first visible cell and
// the size of the view, the view origin's x, the day (the colour table's
// column, or the day fraction itself for the plain gradient), the twelve
// weather floats and the picture headers; then the generation word.
const uint kSkyKeyWords = 8u + 12u + 3u * kSkyPictureCount;
const uint kSkyGenerationWord = kSkyKeyWord + kSkyKeyWords;

uint sky_key_word(uint k)
{
    if (k >= 20u)
        return sky[kSkyPictureWord + k - 20u];
    if (k >= 8u)
        return sky[kSkyWeatherWord + k - 8u];
    uint table = kSkyPictureWord + 3u * kSkyColours;
    int columns = int(sky[table + 1u]), rows = int(sky[table + 2u]);
    uint day = columns <= 0 || rows < 3 ? sky[kSkyDayFractionWord]
                                        : uint(floor(fract(day_fraction()) * float(columns)));
    uint head[8] = uint[8](0x536b7931u, uint(view.first.x), uint(view.first.y), uint(view.size.x),
                           uint(view.size.y), uint(pc.view_x), day, 0u);
    return head[k];
}
#endif
