#include "core/glue/player_hooks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "entities/gpu_slots.h"
#include "entities/entity_host_hooks.h"

namespace kr {

namespace {

// The nearest int, halves away from zero; a value beyond the int range is held at its end, NaN gives 0.
int32_t nearest_int(double v) {
    if (std::isnan(v)) return 0;
    return int32_t(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

}  // namespace

void attach_player_hooks(GpuSlots& slots, EntityHostHooks& hooks) {
    // The spawn point is the last two lanes of the player's x vector, in whole cells.
    hooks.set_player_spawn_location = [&slots](double x, double y) {
        if (slots.live_slots == 0) return;
        EntityState& player = slots.ents[0];
        player.x.z = nearest_int(x);
        player.x.w = nearest_int(y);
        upload_host_ent(slots, 0, ent_offset::x + ent_offset::lz, 8);
    };
}

}  // namespace kr
