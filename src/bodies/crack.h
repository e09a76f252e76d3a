#pragma once
// Cracks running through brittle bodies: each tick a crack turns a little,
// takes a few steps, cracks the body pixels under them and may split in two;
// when it stops cracking its cracked pixels fall off.
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace kr {

struct EntityDef;

inline constexpr size_t kCracksMax = 64;

// The ElectricityComponent of data/entities/misc/crack.xml.
struct CrackSettings {
    int energy = 200;
    int speed = 20;  // percent of ticks it grows once it has cracked
    int splittings_min = 0, splittings_max = 2;
    int splitting_energy_min = 0, splitting_energy_max = 20;
};

inline constexpr const char* kCrackTemplateFile = "data/entities/misc/crack.xml";

// The settings of the crack template's first ElectricityComponent; the defaults without one (or a null template).
CrackSettings read_crack_settings(const EntityDef* crack_template);

struct Crack {
    double x = 0, y = 0;
    double vx = 0, vy = 0;
    int energy = 0;
    int speed = 0;
    int splittings = 0;
    int splitting_energy = 0;
    int last_x = 0, last_y = 0;
    bool has_last = false;
};

// The engine's shared generator as the effects draw it.
struct EffectRandom {
    std::mt19937* rng = nullptr;
    double unit() const;
    int bits15() const;                 // int(unit x 32768) & 0x7FFF
    int between(int lo, int hi) const;  // lo + int(unit x (hi - lo + 1)), lo when hi <= lo
    uint32_t raw() const { return (*rng)(); }
};

// A new crack at (x, y) heading (vx, vy), its splittings and splitting energy drawn from the settings.
Crack start_crack(double x, double y, double vx, double vy, const CrackSettings& settings, const EffectRandom& random);

struct CrackServices {
    std::function<bool(int x, int y)> crack_body_pixel = {};  // true when a body pixel there cracked; empty: none
    // The cracked pixels that are still opaque fall off; the number that fell. Empty: none fall.
    std::function<int()> shed_cracked_pixels = {};
};

// One tick of growth of every crack; children join while fewer than 64 exist.
void grow_cracks(std::vector<Crack>& cracks, const EffectRandom& random, const CrackServices& s, int frame, bool log);

}  // namespace kr
