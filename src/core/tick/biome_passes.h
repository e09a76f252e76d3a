#pragma once
// The biome passes of a tick: the colour grading that follows the biome under
// the view, the biome trackers of entities, and the player's message on
// entering a biome.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "gpu/read_backs.h"

namespace kr {

class EntityRuntime;
struct BiomeInfo;

// What the biome passes keep for the run.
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
    std::function<std::string(const std::string& key)> translate;  // the entity world's texts
    // The audio client's one-shot event; empty while the engine has no audio client.
    std::function<void(std::string_view event, float x, float y, float volume)> play_event;
};

// The player's message and sound on entering a biome other than the first of
// the run, for the biome at the player's position (x, y).
void player_biome_message(BiomeTickState& state, EntityRuntime& world, const BiomeInfo* biome, float x, float y,
                          const BiomeMessageServices& services);

}  // namespace kr
