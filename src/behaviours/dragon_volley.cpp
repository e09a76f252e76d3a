// The dragon's volleys: on every even tick of its firing modes, with or
// without prey, a volley of one projectile file straight along its heading,
// every shot of it alike, into the tick's creature shots.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "behaviours/creature_volley.h"
#include "behaviours/worm_parts.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

struct VolleyKind {
    const char* file_field;
    const char* default_file;
    const char* count_field;
    double default_count;
    float offset;  // of the shots' start ahead of the head
};

constexpr VolleyKind kBolts{"projectile_1", "data/entities/projectiles/bossdragon.xml", "projectile_1_count", 2, 15};
constexpr VolleyKind kRays{"projectile_2", "data/entities/projectiles/bossdragon_ray.xml", "projectile_2_count", 5, 5};
constexpr double kMostShots = 1e9;  // a count beyond any volley, so that huge texts stay in range

std::string volley_file(const FieldMap* fields, const VolleyKind& k) {
    if (fields) {
        const auto it = fields->find(k.file_field);
        if (it != fields->end() && !it->second.empty()) return it->second;
    }
    return k.default_file;
}

int64_t volley_count(const FieldMap* fields, const VolleyKind& k) {
    const double n = fields ? field_number_or(*fields, k.count_field, k.default_count) : k.default_count;
    return std::isfinite(n) ? int64_t(std::clamp(n, -kMostShots, kMostShots)) : 0;
}

}  // namespace

void dragon_volley(WormContext& c, WormTurn& t, int mode) {
    if ((mode != 2 && mode != 3) || c.tick % 2 != 0) return;
    const VolleyKind& k = mode == 2 ? kBolts : kRays;
    const std::string file = volley_file(t.worm, k);
    const int64_t count = volley_count(t.worm, k);
    const WormPoint u = t.s.dir_x == 0 && t.s.dir_y == 0 ? WormPoint{1, 0} : worm_unit(t.s.dir_x, t.s.dir_y);
    const double speed = volley_shot_speed(c.slots.table.defs, file, c.rng);
    const double x = t.new_x + u.x * k.offset, y = t.new_y + u.y * k.offset;
    const PendingShot shot{.file = file,
                           .shooter = t.entity,
                           .x = x,
                           .y = y,
                           .target_x = x + u.x * speed,
                           .target_y = y + u.y * speed,
                           .send_message = true,
                           .entity = 0};
    const int queued = c.shots ? queue_volley(*c.shots, count, [&shot](int) { return shot; }) : volley_size(count);
    if (c.script_log)
        std::printf("frame %d: the dragon (mode %d) shoots %d x %s%c", c.tick, mode, queued, file.c_str(), '\n');
}

}  // namespace kr
