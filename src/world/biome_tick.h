#pragma once
// The biome work of a tick: the colour grading that follows the biome under
// the view, the biome trackers of entities, and the player's message on
// entering a biome.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "gpu/read_backs.h"

namespace kr {

class BiomeMap;
class EntityRuntime;
class LuaHost;
struct BiomeInfo;
struct GpuWriteContext;

// What the biome work keeps for the run.
struct BiomeTickState {
    std::array<float, 4> color_grading{1, 1, 1, 0};  // r, g, b, grayscale, as the GPU reads them
    bool grading_written = false;                    // written at least once
    std::string last_player_biome;                   // empty until the player is first seen in a biome
};

// The biome of a world position, null where there is none.
using BiomeLookup = std::function<const BiomeInfo*(double x, double y)>;

// One tick of the grading towards the values of the biome at the view's
// centre, (1, 1, 1, 0) without one or without modifiers; true when the four
// floats are to be written to the GPU (a value changed, or never written).
bool step_color_grading(BiomeTickState& state, const BiomeInfo* biome);

// Every enabled BiomeTrackerComponent whose frame is due: a tracked entity
// whose root stands in a new biome gets its "biome_entered" script run.
void run_biome_trackers(EntityRuntime& world, const ReadBacks& reads, const BiomeLookup& biome_at, int frame, bool log);

struct BiomeMessageServices {
    std::function<std::string(const std::string& key)> translate = {};  // the entity world's texts
    // The audio client's one-shot event. Empty: silent.
    std::function<void(std::string_view event, float x, float y, float volume)> play_event = {};
};

// The player's message and sound on entering a biome other than the first of
// the run, for the biome at the player's position (x, y).
void player_biome_message(BiomeTickState& state, EntityRuntime& world, const BiomeInfo* biome, float x, float y,
                          const BiomeMessageServices& services);

// What one tick of the biome work reads of the frame.
struct BiomeTickFrame {
    double view_centre_x = 0, view_centre_y = 0;  // the world cell at the window's centre
    int frame = 0;
    bool player_present = false;
    float player_x = 0, player_y = 0;
    bool script_log = false;  // KR_SCRIPTLOG: a line per tracker that runs its script
    // The new-biome cue through the audio client; empty: silent.
    std::function<void(std::string_view event, float x, float y, float volume)> play_event = {};
};

// One tick: the grading towards the biome under the view's centre, written
// as the last 16 bytes of matTables when due; with an entity world, its biome
// trackers and, every 61st frame with a player, the player's message in the
// texts of the Lua host (none: the keys). A null map has no biomes.
void run_biome_tick(BiomeTickState& state, const BiomeMap* map, EntityRuntime* world, LuaHost* lua,
                    const ReadBacks& reads, const BiomeTickFrame& frame, GpuWriteContext& upload);

}  // namespace kr
