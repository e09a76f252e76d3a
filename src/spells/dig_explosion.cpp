// An explosion dug into the cells, with the rigid bodies pushed and blasted.
#include "spells/dig_explosion.h"

#include <algorithm>
#include <cstdio>

namespace kr {

EditRecord dug_explosion_record(double x, double y, double radius, double durability) {
    EditRecord r;
    r.x = float(x);
    r.y = float(y);
    r.radius = float(radius);
    r.mode_a = float(durability);
    // Radius 64 is kept whole in mode 2; radius 100 is stored as 50, with mode left at the
    // record's default.
    if (radius <= kDugExplosionFullRadius) {
        r.mode = 2.0f;
        r.material = -1.0f;
    } else {
        r.radius = float(radius * 0.5);
        r.material = 0;
    }
    return r;
}

void dig_explosion(const DigWorld& w, double x, double y, double radius, double durability) {
    if (w.automated) std::printf("explosion digs at (%.0f,%.0f) r=%.0f%c", x, y, radius, '\n');
    // The limit counts every record in the list, whoever added it. The push and blast below happen
    // even when no record fits.
    if (w.edits && w.edits->size() < kDugExplosionLimit)
        w.edits->push_back(dug_explosion_record(x, y, radius, durability));
    // The push reaches past the hole and its strength is capped: radius 20 gives reach 24 and
    // strength 1.2, and from about 67 on it stays 4.
    if (w.radial_impulse) w.radial_impulse(x, y, 1.2 * radius, std::min(0.06 * radius, 4.0));
    if (w.body_blast) w.body_blast(x, y, radius, durability, 20000, 0);
}

}  // namespace kr
