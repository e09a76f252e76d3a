// A physics creature's ranged attack, from its AnimalAIComponent: a volley at
// the player it sees, within its distances, once its rest is over.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "behaviours/creature_volley.h"
#include "behaviours/physics_creature_parts.h"
#include "behaviours/physics_creature_state.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "entities/runtime_routines.h"

namespace kr {

void physics_creature_volley(PhysicsCreatureContext& c, PhysicsCreatureTurn& t) {
    // Relies on the goal stage having set t.seen this tick. A volley is due on the very tick
    // stored in next_attack.
    if (!t.seen || !t.ai || c.tick < t.s.next_attack) return;
    const FieldMap& ai = *t.ai;
    if (field_number_or(ai, "attack_ranged_enabled", 0) == 0) return;
    const EntityState& player = c.slots.ents[0];
    // Measured from the body, not from the offset point where the shots start. Both distance
    // limits are themselves in range.
    const double d = std::hypot(player.a.x - t.b.x, player.a.y - t.b.y);
    if (d < field_number_or(ai, "attack_ranged_min_distance", 10) ||
        d > field_number_or(ai, "attack_ranged_max_distance", 160))
        return;
    // At least one tick, and counted from now even when there is no queue to take the shots.
    const int64_t rest = std::max(truncate_to_int(field_number_or(ai, "attack_ranged_frames_between", 100)), 1);
    t.s.next_attack = truncate_to_int(double(int64_t(c.tick) + rest));
    const int64_t lo = truncate_to_int(field_number_or(ai, "attack_ranged_entity_count_min", 1));
    // Raising the upper bound to the lower one keeps the divisor below at 1 or more. With 2 and 4
    // the remainder by 3 is 0 to 2, giving 2 to 4 shots. A number is drawn even when both are
    // equal.
    const int64_t hi = std::max(lo, int64_t(truncate_to_int(field_number_or(ai, "attack_ranged_entity_count_max", 1))));
    const int64_t count = lo + int64_t(uint64_t(c.rng()) % uint64_t(hi - lo + 1));
    const double x = t.b.x + field_number_or(ai, "attack_ranged_offset_x", 0);
    const double y = t.b.y + field_number_or(ai, "attack_ranged_offset_y", 0);
    double dx = player.a.x - x, dy = player.a.y - y;
    // If the start point lies exactly on the player there is no direction to normalise, so the
    // shot goes to the right.
    if (const double len = std::hypot(dx, dy); len > 0) {
        dx /= len;
        dy /= len;
    } else {
        dx = 1;
        dy = 0;
    }
    const auto named = ai.find("attack_ranged_entity_file");
    const std::string file = named == ai.end() || named->second.empty() ? kDefaultVolleyShot : named->second;
    // Found once for the whole volley, so its shots share one speed.
    const double speed = volley_shot_speed(c.slots.world.defs, file, c.rng);
    // The target isn't the player's position but a point one speed's length along the aim. From
    // (0, 0) towards a player at (30, 40) with speed 200 it is (120, 160).
    const PendingShot shot{.file = file,
                           .shooter = t.entity,
                           .x = x,
                           .y = y,
                           .target_x = x + dx * speed,
                           .target_y = y + dy * speed,
                           .send_message = true,
                           .entity = 0};
    // The index is ignored: each call returns the same shot.
    if (c.shots) queue_volley(*c.shots, count, [&shot](int) { return shot; });
    if (c.script_log)
        std::printf("frame %d: physics creature %d (%s) shoots %d x %s%c", c.tick, t.entity,
                    c.slots.world.get_name(t.entity).c_str(), int(count), file.c_str(), '\n');
}

}  // namespace kr
