#ifndef KR_TERRAIN_NOISE_GLSL
#define KR_TERRAIN_NOISE_GLSL
#extension GL_EXT_control_flow_attributes : require
// The noise of world generation, the same formulas as the host's
// world/topology_noise.cpp and world/lattice_noise.cpp in single precision.
// The host's simplex_noise_2d runs in double; here it runs in float, so its
// values differ in the last bits and a cell right on a threshold may land on
// the other side. The sine hash of value_noise_2d magnifies the sine's last
// bit, so it may differ wherever the device's sine does.

// Permutation A (stb_perlin's table) and permutation B (Ken Perlin's
// improved-noise permutation), four bytes to a word, low byte first.
const uint kLatticeA[64] = uint[64](
    0x34A17D17u, 0x25467567u, 0xA9CB65F7u, 0x7B2C7E7Cu, 0x2D91EE98u, 0x0AFD72ABu, 0x9D0488C0u, 0x48231EF9u,
    0x5A4D3FAFu, 0x6F6010B5u, 0xA24B6885u, 0xF042385Du, 0xE5543208u, 0xEFADD231u, 0x1257018Du, 0x398FC602u,
    0xD93AA0E1u, 0xCCF5CEA8u, 0x3C4906C7u, 0xE9D3E614u, 0x0958C85Eu, 0x0F219B4Au, 0xCAE282DBu, 0xAC2AEC53u,
    0xDE37DAA5u, 0x9A626B2Eu, 0xB2C4436Du, 0xF30D9E7Fu, 0xF8A64F41u, 0x5073E019u, 0x80B83344u, 0x7A97D0E8u,
    0x2B69D41Au, 0x94EBD5B3u, 0xC30E5992u, 0x4C704E1Cu, 0xFB182FFAu, 0xBEBA6C8Cu, 0x8BB7AAE4u, 0xF6F4BC27u,
    0x90773084u, 0xC1868AB4u, 0x7978B652u, 0x03D1DC56u, 0x5595F15Bu, 0xD87196CDu, 0xA429641Fu, 0xE799D6B1u,
    0xAEB94726u, 0x5F1DC961u, 0xFE365C07u, 0xDD2276BFu, 0x63A30B83u, 0x93E351EAu, 0x8E11B09Cu, 0x3E6E0C45u,
    0xC200FF1Bu, 0xFCF2743Bu, 0x35BB1513u, 0x874081CFu, 0xEDA7283Du, 0x9F6ADF66u, 0x89D7BDC5u, 0x05162024u);
const uint kLatticeB[64] = uint[64](
    0x5B89A097u, 0x0D830F5Au, 0x35605FC9u, 0xE107E9C2u, 0x1E67248Cu, 0x63088E45u, 0x0A15F025u, 0x9406BE17u,
    0x4BEA78F7u, 0x3EC51A00u, 0xCBDBFC5Eu, 0x200B2375u, 0x5821B139u, 0x573895EDu, 0x887D14AEu, 0xAF44A8ABu,
    0x8647A54Au, 0xA61B308Bu, 0xE79E924Du, 0x7AE56F53u, 0xE685D33Cu, 0x295C69DCu, 0x28F52E37u, 0x368F66F4u,
    0xA13F1941u, 0x4950D801u, 0xBB844CD1u, 0xA91259D0u, 0x8287C4C8u, 0x569FBC74u, 0xC66D64A4u, 0x4003BAADu,
    0xFAE2D934u, 0xCA057B7Cu, 0x7E769326u, 0xD45552FFu, 0xE33BCECFu, 0x113A102Fu, 0x2A1CBDB6u, 0xD5AAB7DFu,
    0x0298F877u, 0x46A39A2Cu, 0x9B6599DDu, 0x09AC2BA7u, 0xFD271681u, 0x6E6C6213u, 0xE8E0714Fu, 0x6870B9B2u,
    0xE461F6DAu, 0xC1F222FBu, 0x0C90D2EEu, 0xF1A2B3BFu, 0xEB913351u, 0x6BEF0EF9u, 0x1FD6C031u, 0x9D6AC7B5u,
    0xB0CC54B8u, 0x2D327973u, 0xFE96047Fu, 0x5DCDEC8Au, 0x1D4372DEu, 0x8DF34818u, 0x424EC380u, 0xB49C3DD7u);

// Indexing a constant array with a computed index turns into a ladder of
// branches on the CPU drivers, so each group copies both tables into shared
// memory first (load_lattice_tables, by all 64 invocations of a group).
shared uint sLattice[128];

void load_lattice_tables()
{
    uint i = gl_LocalInvocationIndex;
    sLattice[i] = kLatticeA[i];
    sLattice[64u + i] = kLatticeB[i];
    barrier();
}

uint lattice_a(int i) { i &= 255; return (sLattice[i >> 2] >> uint((i & 3) * 8)) & 255u; }
uint lattice_b(int i) { i &= 255; return (sLattice[64 + (i >> 2)] >> uint((i & 3) * 8)) & 255u; }

// The smoothstep weight of bilinear blends.
float smooth_unit(float q) { return q * q * (3.0 - 2.0 * q); }

float noise_fade(float t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

// Gradient g of (-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (-1, 1), (1, -1), (1, 1).
vec2 lattice_grad(uint g)
{
    float x = g < 4u ? (g == 0u ? -1.0 : (g == 1u ? 1.0 : 0.0)) : (g < 6u ? -1.0 : 1.0);
    float y = g < 4u ? (g == 2u ? -1.0 : (g == 3u ? 1.0 : 0.0)) : ((g & 1u) == 0u ? -1.0 : 1.0);
    return vec2(x, y);
}

float perlin_corner(int ci, int cj, float dx, float dy)
{
    vec2 g = lattice_grad(lattice_a(int(lattice_a(ci)) + (cj & 255)) & 7u);
    return g.x * dx + g.y * dy;
}

float noise2_perlin(float x, float y)
{
    int i = int(floor(x)), j = int(floor(y));
    float fx = x - float(i), fy = y - float(j);
    float p = perlin_corner(i, j, fx, fy);
    float q = perlin_corner(i, j + 1, fx, fy - 1.0);
    float r = perlin_corner(i + 1, j, fx - 1.0, fy);
    float s = perlin_corner(i + 1, j + 1, fx - 1.0, fy - 1.0);
    float sy = noise_fade(fy);
    float a = p + (q - p) * sy;
    float b = r + (s - r) * sy;
    return a + (b - a) * noise_fade(fx);
}

float value_corner(int ci, int cj) { return float(lattice_a(int(lattice_a(ci & 255)) + (cj & 255))) / 255.0; }

float noise2_value(float x, float y)
{
    int i = int(floor(x)), j = int(floor(y));
    float fx = x - float(i), fy = y - float(j);
    i &= 255;
    j &= 255;
    float sy = noise_fade(fy);
    float v00 = value_corner(i, j), v01 = value_corner(i, j + 1);
    float v10 = value_corner(i + 1, j), v11 = value_corner(i + 1, j + 1);
    float a = v00 + (v01 - v00) * sy;
    float b = v10 + (v11 - v10) * sy;
    return (a + (b - a) * noise_fade(fx) - 0.5) * 2.0;
}

float simplex_grad(uint q, float gx, float gy)
{
    float u = (q & 4u) == 0u ? gx : gy;
    float v = (q & 4u) == 0u ? gy : gx;
    return ((q & 1u) != 0u ? -u : u) + ((q & 2u) != 0u ? -2.0 * v : 2.0 * v);
}

float simplex_corner(uint q, float x, float y)
{
    float t = 0.5 - x * x - y * y;
    if (t < 0.0)
        return 0.0;
    t *= t;
    return t * t * simplex_grad(q, x, y);
}

float noise2_simplex(float x, float y)
{
    float s = (x + y) * 0.36602542;
    int i = int(floor(x + s)), j = int(floor(y + s));
    float t = float(i + j) * 0.21132487;
    float x0 = x - (float(i) - t), y0 = y - (float(j) - t);
    int i1 = x0 > y0 ? 1 : 0, j1 = x0 > y0 ? 0 : 1;
    float x1 = x0 - float(i1) + 0.21132487, y1 = y0 - float(j1) + 0.21132487;
    float x2 = x0 - 1.0 + 0.42264974, y2 = y0 - 1.0 + 0.42264974;
    int ii = i & 255, jj = j & 255;
    uint q0 = lattice_b(ii + int(lattice_b(jj)));
    uint q1 = lattice_b(ii + i1 + int(lattice_b(jj + j1)));
    uint q2 = lattice_b(ii + 1 + int(lattice_b(jj + 1)));
    return 40.0 * (simplex_corner(q0, x0, y0) + simplex_corner(q1, x1, y1) + simplex_corner(q2, x2, y2));
}

// The classic simplex noise with twelve gradients on permutation B.
// Gradient g of (1, 1), (-1, 1), (1, -1), (-1, -1), (1, 0), (-1, 0), (1, 0),
// (-1, 0), (0, 1), (0, -1), (0, 1), (0, -1).
vec2 simplex_grad12(uint g)
{
    float s0 = (g & 1u) != 0u ? -1.0 : 1.0;
    if (g < 4u)
        return vec2(s0, (g & 2u) != 0u ? -1.0 : 1.0);
    return g < 8u ? vec2(s0, 0.0) : vec2(0.0, s0);
}

float classic_corner(uint g, float dx, float dy)
{
    float t = 0.5 - dx * dx - dy * dy;
    if (t < 0.0)
        return 0.0;
    t *= t;
    return t * t * dot(simplex_grad12(g % 12u), vec2(dx, dy));
}

float simplex_noise_2d(float x, float y)
{
    const float F2 = 0.3660254037844386;
    const float G2 = 0.21132486540518713;
    float s = (x + y) * F2;
    int i = int(floor(x + s)), j = int(floor(y + s));
    float t = float(i + j) * G2;
    float x0 = x - (float(i) - t), y0 = y - (float(j) - t);
    int i1 = x0 > y0 ? 1 : 0, j1 = x0 > y0 ? 0 : 1;
    float x1 = x0 - float(i1) + G2, y1 = y0 - float(j1) + G2;
    float x2 = x0 - 1.0 + 2.0 * G2, y2 = y0 - 1.0 + 2.0 * G2;
    int ii = i & 255, jj = j & 255;
    uint g0 = lattice_b(ii + int(lattice_b(jj)));
    uint g1 = lattice_b(ii + i1 + int(lattice_b(jj + j1)));
    uint g2 = lattice_b(ii + 1 + int(lattice_b(jj + 1)));
    return 70.0 * (classic_corner(g0, x0, y0) + classic_corner(g1, x1, y1) + classic_corner(g2, x2, y2));
}

// Noise types of a topology's inside noise: 5 simplex, 6 Perlin, 7 value,
// 8 lattice simplex, every other type none.
float noise_by_type(uint type, float x, float y)
{
    switch (type) {
    case 5u: return simplex_noise_2d(x, y);
    case 6u: return noise2_perlin(x, y);
    case 7u: return noise2_value(x, y);
    case 8u: return noise2_simplex(x, y);
    default: return 0.0;
    }
}

// One octave, or four on the rotated lattice: lacunarities 2.02, 2.33,
// 2.01, amplitudes 0.5, 0.25, 0.125, 0.0625, normalised by their sum. The
// loop keeps one copy of the noise in the kernel.
float layered_noise(uint type, float x, float y, bool fbm)
{
    int octaves = fbm ? 4 : 1;
    float n = 0.0;
    float a = fbm ? 0.5 : 1.0;
    [[dont_unroll]] for (int k = 0; k < octaves; ++k) {
        n += noise_by_type(type, x, y) * a;
        a *= 0.5;
        float lac = k == 0 ? 2.02 : (k == 1 ? 2.33 : 2.01);
        float xr = (0.84147 * x + 0.5403 * y) * lac;
        float yr = (0.5403 * x - 0.84147 * y) * lac;
        x = xr;
        y = yr;
    }
    return fbm ? n / 0.9375 : n;
}

float hash_unit(float k) { return fract(sin(k) * 43758.547); }

float value_noise_2d(float n, float fx, float fy)
{
    float a = hash_unit(n), b = hash_unit(n + 1.0);
    float c = hash_unit(n + 57.0), d = hash_unit(n + 58.0);
    float top = a + (b - a) * fx;
    float bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}
#endif
