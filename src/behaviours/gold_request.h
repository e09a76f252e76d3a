#pragma once
// The debug gold request: the G key, or KR_GOLDSPAM's schedule, asks for a
// nugget of 10,000 gold over the player's head, which the tick spawns.
#include <optional>

namespace kr {

class EntityRuntime;

inline constexpr const char* kGoldRequestFile = "data/entities/items/pickup/goldnugget_10000.xml";

// The world store's part: the G key's flag moves into the request (and is
// cleared), and with KR_GOLDSPAM's number every tick above 10 that is a
// multiple of max(number, 1) sets the request.
void take_gold_request(bool& request, bool& key, std::optional<int> spam_every, int tick);

// A set request is cleared, and with a live player a nugget is spawned 6 cells
// above it with its scripts run. The nugget's id; 0 when none was spawned.
int serve_gold_request(bool& request, EntityRuntime& world);

}  // namespace kr
