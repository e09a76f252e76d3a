/*
 * Advances the cracks by one tick and decides which of them live on. grow_cracks lets some cracks
 * wait, hands the others to grow, and builds the next list from survivors and children. grow
 * changes its crack in place and reports through Growth what the caller needs to keep, drop or
 * shed. The draws share one generator, so adding or reordering one changes those after it.
 */
#include "bodies/crack.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "behaviours/area_count.h"
#include "lua/random_unit.h"

namespace kr {

namespace {

void turn(double& vx, double& vy, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double x = vx * c - vy * s, y = vx * s + vy * c;
    vx = x;
    vy = y;
}

Crack child_of(const Crack& parent, double vx, double vy, double angle, int cell_x, int cell_y) {
    Crack c = parent;
    turn(vx, vy, angle);
    const double length = std::sqrt(vx * vx + vy * vy);
    // The heading is scaled to length 30 whatever the parent's was, so (3, 4) becomes (18, 24); a
    // zero heading stays zero instead of dividing by zero.
    c.vx = length > 0 ? vx / length * 30 : 0;
    c.vy = length > 0 ? vy / length * 30 : 0;
    c.splittings = parent.splittings - 1;
    c.energy = parent.energy / 2;
    c.splitting_energy = parent.splitting_energy / 2;
    c.last_x = cell_x;
    c.last_y = cell_y;
    c.has_last = true;
    return c;
}

struct Growth {
    bool split = false;
    bool cracked_last_step = false;
    bool cracked_this_tick = false;
};

// One tick of one crack; children go to `born`.
Growth grow(Crack& c, const EffectRandom& random, const CrackServices& s, std::vector<Crack>& born) {
    Growth g;
    const double old_vx = c.vx, old_vy = c.vy;
    // 97 of the 129 remainders give a slight turn of up to 0.25 radians; the others give a sharp
    // one of 0.7 to 1.75, to either side.
    if (random.bits15() % 129 > 31) {
        turn(c.vx, c.vy, random.unit() * 0.5 - 0.25);
    } else {
        double angle = random.unit() * 1.05 + 0.7;
        if (random.bits15() % 129 < 64) angle = -angle;
        turn(c.vx, c.vy, angle);
    }
    const int steps = random.bits15() % 7 + 4;
    for (int i = 0; i < steps; ++i) {
        --c.energy;
        // The cell is taken before the move, so the crack marks where it stood and not where it
        // lands.
        const int cx = int(c.x), cy = int(c.y);
        if (random.bits15() % 101 > 14) {
            c.x += c.vx;
            c.y += c.vy;
        } else {
            const int delta = random.bits15() % 3 - 1;
            if (random.bits15() % 101 > 49)
                c.y += delta;
            else
                c.x += delta;
        }
        bool cracked = s.crack_body_pixel && s.crack_body_pixel(cx, cy);
        // A diagonal move also cracks a corner cell: from (4, 7) to (5, 8) that is (5, 7). Its
        // result does not affect the crack's survival.
        if (cracked && c.has_last && c.last_x != cx && c.last_y != cy) s.crack_body_pixel(cx, c.last_y);
        g.cracked_last_step = cracked;
        g.cracked_this_tick = g.cracked_this_tick || cracked;
        // Energy falls by one per step, so this matches at most once. The children turn off the
        // heading from before this tick's turn, one to each side.
        if (c.splittings > 0 && c.splitting_energy == c.energy) {
            born.push_back(child_of(c, old_vx, old_vy, random.unit() * 1.2 - 1.5, cx, cy));
            born.push_back(child_of(c, old_vx, old_vy, random.unit() * 1.2 + 0.3, cx, cy));
            g.split = true;
            break;
        }
        c.last_x = cx;
        c.last_y = cy;
        c.has_last = true;
    }
    return g;
}

}  // namespace

CrackSettings read_crack_settings(const EntityDef* crack_template) {
    CrackSettings s;
    for (auto [field, value] : {std::pair{"energy", &s.energy},
                                {"speed", &s.speed},
                                {"splittings_min", &s.splittings_min},
                                {"splittings_max", &s.splittings_max},
                                {"splitting_energy_min", &s.splitting_energy_min},
                                {"splitting_energy_max", &s.splitting_energy_max}})
        *value = crack_template_int(crack_template, field, *value);
    return s;
}

double EffectRandom::unit() const { return random_unit(*rng); }

int EffectRandom::bits15() const { return int(unit() * 32768) & 0x7FFF; }

int EffectRandom::between(int lo, int hi) const { return hi <= lo ? lo : lo + int(unit() * (hi - lo + 1)); }

Crack start_crack(double x, double y, double vx, double vy, const CrackSettings& settings, const EffectRandom& random) {
    Crack c;
    c.x = x;
    c.y = y;
    c.vx = vx;
    c.vy = vy;
    c.energy = settings.energy;
    c.speed = settings.speed;
    c.splittings = random.between(settings.splittings_min, settings.splittings_max);
    c.splitting_energy = random.between(settings.splitting_energy_min, settings.splitting_energy_max);
    return c;
}

void grow_cracks(std::vector<Crack>& cracks, const EffectRandom& random, const CrackServices& s, int frame, bool log) {
    std::vector<Crack> kept, born;
    for (Crack& c : cracks) {
        // A crack without a last cell grows at once and draws nothing here. With speed 20 the
        // remainders 0 to 20 let it grow, 21 of 101.
        if (c.has_last && random.bits15() % 101 > c.speed) {
            kept.push_back(c);
            continue;
        }
        const Growth g = grow(c, random, s, born);
        if (!g.split && !g.cracked_last_step && g.cracked_this_tick) {
            const int fell = s.shed_cracked_pixels ? s.shed_cracked_pixels() : 0;
            if (log) std::printf("frame %d: a crack ends, %d cracked pixels fall off%c", frame, fell, '\n');
        }
        // The last step decides: a miss there ends the crack even if earlier steps cracked
        // something.
        if (g.split || !g.cracked_last_step || c.energy <= 0) continue;
        kept.push_back(c);
    }
    // Children first grow in the next tick; those over the limit are dropped, while survivors are
    // kept regardless.
    for (const Crack& c : born)
        if (kept.size() < kCracksMax) kept.push_back(c);
    cracks = std::move(kept);
}

}  // namespace kr
