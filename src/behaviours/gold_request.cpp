/*
 * One flag joins the two steps, so several asks before it is served give a single nugget.
 */
#include "behaviours/gold_request.h"

#include <algorithm>

#include "entities/entity_runtime.h"

namespace kr {

namespace {
constexpr int kSpamAfter = 10;      // ticks before the schedule starts
constexpr double kAboveHead = 6;    // cells above the player's position
}  // namespace

void take_gold_request(bool& request, bool& key, std::optional<int> spam_every, int tick) {
    request = request || key;
    key = false;
    // max keeps the remainder off a zero divisor; 0 asks on every tick from 11.
    if (spam_every && tick > kSpamAfter && tick % std::max(*spam_every, 1) == 0) request = true;
}

int serve_gold_request(bool& request, EntityRuntime& world) {
    if (!request) return 0;
    // Cleared before the player is checked: without a live one the request is dropped, not kept.
    request = false;
    double x = 0, y = 0, rotation = 0, scale_x = 1, scale_y = 1;
    if (world.player == 0 || !world.is_alive(world.player) ||
        !world.get_transform(world.player, x, y, rotation, scale_x, scale_y))
        return 0;
    return world.load_entity(kGoldRequestFile, x, y - kAboveHead);
}

}  // namespace kr
