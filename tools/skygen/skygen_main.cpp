// Draws the demo game's sky pictures: the colour table of the day (a BMP:
// the day across, from noon at the first column through dusk, midnight and
// dawn; down, the sky from the zenith to the horizon, then the light on the
// pictures, then the colour of the sunset line), a hazy background, the
// sunset line, two layers of soft clouds, three ranges of mountains from near
// and dark to far and pale, three layers of storm clouds and a grey noise
// picture. Every layer repeats across its 256 columns.
// Usage: skygen <staged game data folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "matgfx/bmp_encoder.h"
#include "matgfx/png_encoder.h"
#include "skygen/sky_noise.h"
#include "wakpack/wak_writer.h"

namespace {

using kr::wrapped_fbm;

constexpr int kWidth = 256;  // every layer's width: one full turn of its noise
constexpr double kPi = 3.14159265358979;

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

uint32_t argb(Rgb c, double alpha = 1) {
    const auto byte = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    return byte(alpha) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

struct Picture {
    int width, height;
    std::vector<uint32_t> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    uint32_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Daylight 1 at noon (fraction 0), 0 at midnight (0.5); the twilight weight
// peaks at dusk and dawn.
double daylight(double f) { return 0.5 + 0.5 * std::cos(2 * kPi * f); }
double twilight(double f) {
    const double d = daylight(f) - 0.45;
    return std::exp(-d * d / (2 * 0.12 * 0.12));
}

// 128 columns of the day, 8 sky rows, the light row and the sunset row.
Picture colour_table() {
    constexpr int kColumns = 128, kSkyRows = 8;
    Picture p(kColumns, kSkyRows + 2);
    const Rgb day_top{0.24, 0.47, 0.86}, day_low{0.71, 0.84, 0.96};
    const Rgb night_top{0.01, 0.015, 0.05}, night_low{0.05, 0.07, 0.15};
    const Rgb dusk_top{0.30, 0.22, 0.46}, dusk_low{0.98, 0.56, 0.30};
    for (int x = 0; x < kColumns; ++x) {
        const double f = double(x) / kColumns, d = daylight(f), tw = twilight(f);
        for (int y = 0; y < kSkyRows; ++y) {
            const double t = double(y) / (kSkyRows - 1);
            const Rgb plain = mix(mix(night_top, day_top, d), mix(night_low, day_low, d), t * t);
            p.at(x, y) = argb(mix(plain, mix(dusk_top, dusk_low, t), tw * (0.25 + 0.6 * t)));
        }
        p.at(x, kSkyRows) = argb(mix(mix(Rgb{0.16, 0.18, 0.30}, Rgb{1, 1, 1}, d), Rgb{1.0, 0.70, 0.52}, tw * 0.7));
        p.at(x, kSkyRows + 1) = argb(mix(Rgb{0, 0, 0}, Rgb{1.0, 0.52, 0.20}, tw));
    }
    return p;
}

// A haze that thickens toward its bottom row, with faint far hills in it.
Picture background() {
    Picture p(kWidth, 160);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double t = double(y) / (p.height - 1);
            const double ridge = 120 + 22 * wrapped_fbm(x, 0, 64, 4, 11);
            const double haze = 0.55 * t * t * (0.8 + 0.2 * wrapped_fbm(x, y, 32, 8, 12));
            const double hills = y > ridge ? 0.35 : 0;
            p.at(x, y) = argb(mix(Rgb{0.86, 0.89, 0.93}, Rgb{0.62, 0.68, 0.78}, hills), std::max(haze, hills));
        }
    return p;
}

// A thin warm band, brightest along its middle row, broken up a little.
Picture sunset_line() {
    Picture p(kWidth, 24);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double d = (y - 14.0) / 5.0;
            const double streak = 0.7 + 0.3 * wrapped_fbm(x, y * 4, 32, 8, 21);
            p.at(x, y) = argb(Rgb{1.0, 0.86, 0.66}, std::exp(-d * d) * streak);
        }
    return p;
}

// Soft clouds: noise above a threshold, fading out at the picture's edges.
Picture clouds(int height, double cover, Rgb shade, uint32_t seed) {
    Picture p(kWidth, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double edge = std::sin(kPi * (y + 0.5) / height);
            const double n = std::clamp((wrapped_fbm(x, y * 2.2, 64, 4, seed) - 0.5) * 2.5 + 0.5, 0.0, 1.0) * edge;
            const double a = std::clamp((n - (1 - cover)) / 0.25, 0.0, 1.0);
            const double lit = 1 - 0.25 * double(y) / height;  // undersides a little darker
            p.at(x, y) = argb(Rgb{shade.r * lit, shade.g * lit, shade.b * lit}, a * 0.9);
        }
    return p;
}

// A mountain range: a ridge line from noise, solid below it, darker toward the foot.
Picture mountains(int height, double roughness, Rgb colour, uint32_t seed) {
    Picture p(kWidth, height);
    for (int x = 0; x < kWidth; ++x) {
        const double n = wrapped_fbm(x, 0, 64, 4, seed);
        const double peaks = std::pow(n, 1.6) * roughness + wrapped_fbm(x, 5, 16, 16, seed + 7) * 0.12;
        const double ridge = height * (1 - std::clamp(peaks, 0.05, 0.95));
        for (int y = 0; y < height; ++y) {
            const double a = std::clamp(y + 1 - ridge, 0.0, 1.0);
            const double depth = 1 - 0.3 * std::clamp((y - ridge) / height, 0.0, 1.0);
            p.at(x, y) = argb(Rgb{colour.r * depth, colour.g * depth, colour.b * depth}, a);
        }
    }
    return p;
}

// Heavy dark clouds covering most of their band.
Picture storm_clouds(double cover, uint32_t seed) { return clouds(56, cover, Rgb{0.30, 0.31, 0.35}, seed); }

// Grey noise, opaque, repeating both ways over 64 x 64.
Picture noise() {
    Picture p(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double v = wrapped_fbm(x, y, 16, 4, 41);
            p.at(x, y) = argb(Rgb{v, v, v});
        }
    return p;
}

void write_png(const std::filesystem::path& path, const Picture& p) {
    std::filesystem::create_directories(path.parent_path());
    kr::write_bytes_file(path, kr::encode_png_argb(uint32_t(p.width), uint32_t(p.height), p.pixels));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skygen <staged game data folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path data = argv[1];
        const std::filesystem::path gfx = data / "weather_gfx";
        std::filesystem::create_directories(gfx);
        const Picture table = colour_table();
        kr::write_bytes_file(gfx / "parallax_colors.bmp",
                             kr::encode_bmp24(uint32_t(table.width), uint32_t(table.height), table.pixels));
        write_png(gfx / "parallax_background.png", background());
        write_png(gfx / "parallax_sunset_line.png", sunset_line());
        write_png(gfx / "parallax_clounds_01.png", clouds(48, 0.5, Rgb{0.97, 0.97, 0.99}, 31));
        write_png(gfx / "parallax_clounds_02.png", clouds(40, 0.42, Rgb{0.90, 0.92, 0.96}, 32));
        write_png(gfx / "parallax_mountains_layer_01.png", mountains(96, 0.9, Rgb{0.20, 0.24, 0.27}, 51));
        write_png(gfx / "parallax_mountains_layer_02.png", mountains(80, 0.8, Rgb{0.36, 0.42, 0.50}, 52));
        write_png(gfx / "parallax_mountains_02.png", mountains(64, 0.7, Rgb{0.56, 0.62, 0.72}, 53));
        write_png(gfx / "storm_clouds_01.png", storm_clouds(0.62, 61));
        write_png(gfx / "storm_clouds_02.png", storm_clouds(0.55, 62));
        write_png(gfx / "storm_clouds_03.png", storm_clouds(0.48, 63));
        write_png(data / "shaders" / "noise_perlin.png", noise());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skygen: %s\n", e.what());
        return 1;
    }
    return 0;
}
