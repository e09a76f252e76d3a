/*
 * Computes three kinds of 2D noise by hashing integer lattice corners through a permutation table.
 * The Perlin and value functions read table A and blend the four corners of a square cell with the
 * same fade curve. The simplex function reads table B and sums three corners of a triangle. The
 * code holds no state that changes, so the result depends on the coordinates alone.
 */
#include "world/lattice_noise.h"

#include <cmath>

#define STB_PERLIN_IMPLEMENTATION
#include <stb_perlin.h>

namespace kr {

namespace {

constexpr uint8_t kPerlinPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// Repeating the 256 bytes lets a table byte plus a masked coordinate serve as an index without a
// second mask. The largest such index is in noise2_simplex: 255 + 1 + 255 = 511.
struct DoubledTable {
    uint8_t v[512];
    constexpr DoubledTable() : v{} {
        for (int i = 0; i < 512; ++i) v[i] = kPerlinPermutation[i & 255];
    }
};

constexpr DoubledTable kTableB;

// Index 0 gives the direction (-1, 0) and index 7 gives (1, 1); the diagonals are not scaled to
// unit length.
constexpr float kGradX[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
constexpr float kGradY[8] = {0, 0, -1, 1, -1, 1, -1, 1};

inline float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

inline float corner_dot(const uint8_t* A, int ci, int cj, float dx, float dy) {
    // The masks also wrap negative cells, -1 becoming 255. The low three bits of the hash choose
    // the gradient.
    int g = A[A[ci & 255] + (cj & 255)] & 7;
    return kGradX[g] * dx + kGradY[g] * dy;
}

inline float simplex_grad(int q, float gx, float gy) {
    float u = (q & 4) == 0 ? gx : gy;
    float v = (q & 4) == 0 ? gy : gx;
    return ((q & 1) != 0 ? -u : u) + ((q & 2) != 0 ? -2.0f * v : 2.0f * v);
}

inline float simplex_corner(int q, float x, float y) {
    float t = 0.5f - x * x - y * y;
    // The cut must come before the squaring, which would turn a negative t into a positive
    // contribution.
    if (t < 0.0f) return 0.0f;
    t *= t;
    return t * t * simplex_grad(q, x, y);
}

}  // namespace

const uint8_t* lattice_table_a() { return stb__perlin_randtab; }
const uint8_t* lattice_table_b() { return kTableB.v; }

float noise2_perlin(float x, float y) {
    const uint8_t* A = stb__perlin_randtab;
    int i = int(std::floor(x)), j = int(std::floor(y));
    float fx = x - float(i), fy = y - float(j);
    float p = corner_dot(A, i, j, fx, fy);
    float q = corner_dot(A, i, j + 1, fx, fy - 1.0f);
    float r = corner_dot(A, i + 1, j, fx - 1.0f, fy);
    float s = corner_dot(A, i + 1, j + 1, fx - 1.0f, fy - 1.0f);
    float wy = fade(fy);
    float a = p + (q - p) * wy;
    float b = r + (s - r) * wy;
    return a + (b - a) * fade(fx);
}

float noise2_value(float x, float y) {
    const uint8_t* A = stb__perlin_randtab;
    int fi = int(std::floor(x)), fj = int(std::floor(y));
    uint8_t i = uint8_t(fi), j = uint8_t(fj);
    // Byte arithmetic wraps the neighbour, so cell 255 is followed by cell 0.
    uint8_t i1 = uint8_t(i + 1), j1 = uint8_t(j + 1);
    float fx = x - float(fi), fy = y - float(fj);
    auto v = [A](uint8_t ci, uint8_t cj) { return float(A[A[ci] + cj]) / 255.0f; };
    float wy = fade(fy);
    float a = v(i, j) + (v(i, j1) - v(i, j)) * wy;
    float b = v(i1, j) + (v(i1, j1) - v(i1, j)) * wy;
    // Maps the blended value from 0..1 to -1..1.
    return (a + (b - a) * fade(fx) - 0.5f) * 2.0f;
}

float noise2_simplex(float x, float y) {
    const uint8_t* B = kTableB.v;
    // Skewing turns the triangle grid into squares, so floor finds the cell; t below undoes the
    // skew for the cell origin.
    float s = (x + y) * 0.36602542f;
    int i = int(std::floor(x + s)), j = int(std::floor(y + s));
    float t = float(i + j) * 0.21132487f;
    float x0 = x - (float(i) - t), y0 = y - (float(j) - t);
    // The larger offset decides which triangle of the cell holds the point: offsets (0.5, 0.2)
    // step along x first, and a tie steps along y.
    int i1 = x0 > y0 ? 1 : 0, j1 = x0 > y0 ? 0 : 1;
    float x1 = x0 - float(i1) + 0.21132487f, y1 = y0 - float(j1) + 0.21132487f;
    float x2 = x0 - 1.0f + 0.42264974f, y2 = y0 - 1.0f + 0.42264974f;
    int ii = i & 255, jj = j & 255;
    int q0 = B[ii + B[jj]];
    int q1 = B[ii + i1 + B[jj + j1]];
    int q2 = B[ii + 1 + B[jj + 1]];
    return 40.0f * (simplex_corner(q0, x0, y0) + simplex_corner(q1, x1, y1) + simplex_corner(q2, x2, y2));
}

}  // namespace kr
