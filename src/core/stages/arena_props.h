#pragma once
// The test fixtures of castprobe mode around the spawn point: three training
// dummies whose damage is measured and which come back after they die, six
// lanterns under the hall's ceiling, a spell refresh and a full heal; and the
// hit-point logs of KR_HPLOG, KR_ENABLETAG and KR_FLASHLOG. Main thread only.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "entities/entity_state.h"
#include "spells/dummy_target.h"

namespace kr {

class EntityRuntime;
struct CoreSwitches;

inline constexpr const char* kArenaLanternFile = "data/entities/props/physics/temple_lantern.xml";
inline constexpr const char* kArenaSpellRefreshFile = "data/entities/items/pickup/spell_refresh.xml";
inline constexpr const char* kArenaFullHealFile = "data/entities/items/pickup/heart_fullhp_temple.xml";
inline constexpr int kDummyRespawnFrames = 119;  // more than this after it was first seen dead
inline constexpr int kDamageSeriesGap = 180;     // more than this between hits starts a new sum
inline constexpr double kDamagePerHp = 25;       // the meter counts in the game's damage units

// A dummy with its damage meter.
struct ArenaDummy : DummyTarget {
    double damage = 0;         // summed over the current series of hits
    int32_t series_start = 0;  // frame of the series' first hit
    int32_t last_hit = -1000;  // frame of the latest hit
};

// The arena's switches, parsed once for the run.
struct ArenaSwitches {
    std::optional<std::string> hp_log;  // KR_HPLOG: entity file text
    std::optional<int> enable_tag;      // KR_ENABLETAG: frame
    bool flash_log = false;             // KR_FLASHLOG
};

ArenaSwitches arena_switches(const CoreSwitches& sw);

struct ArenaProps {
    ArenaSwitches switches;
    bool placed = false;
    std::vector<ArenaDummy> dummies;  // for the run
};

// What one frame of the props reads.
struct ArenaFrame {
    int frame = 0;
    bool held = false;
    bool castprobe = false;
    int spawn_x = 0, spawn_y = 0;
    EntityRuntime* world = nullptr;             // null: no entity world, nothing runs
    std::span<const EntityState> records = {};  // host copy of the GPU entity records, one per slot in use
};

// Places the props once, at the first frame after frame 1, writes the logs the
// switches ask for and keeps the dummies' meters; spawns a dummy again when it
// has been dead for more than 119 frames. Runs only in castprobe mode, with an
// entity world and on a frame that is not held.
void run_arena_props(ArenaProps& props, const ArenaFrame& f);

}  // namespace kr
