#ifndef KR_SKY_LIGHT_GLSL
#define KR_SKY_LIGHT_GLSL
// The light of the sky on a window cell before any point light: sky_cols'
// sky light of the cell and of the cells two apart around it, averaged, and
// scaled by the time of day over a little ambient light; and the light as
// work48 holds it (render_view.glsl). Needs work47.glsl and render_view.glsl.
const float kNightSky = 0.12;
const float kAmbient = 0.035;

float sky_light_of(ivec2 c)
{
    c = clamp_cell(c);
    return uintBitsToFloat(work47[4u + uint(c.y) * kGridW + uint(c.x)]);
}

vec3 sky_light(ivec2 c)
{
    float s = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            s += sky_light_of(c + ivec2(dx, dy) * 2);
    s /= 9.0;
    return vec3(kAmbient) + vec3(s * mix(kNightSky, 1.0, daylight()));
}

uint light_word(vec3 light) { return packUnorm4x8(vec4(light * 0.5, 1.0)); }
vec3 word_light(uint word) { return unpackUnorm4x8(word).rgb * 2.0; }
#endif
