#pragma once
// The music that follows the danger around the player: once a tick the
// surroundings (hostile creatures near and aware of the player, attacks,
// damage taken and dealt, explosions, the entities that mark music energy)
// give a target energy, the smoothed energy follows it and drives one music
// track of the biome's group, started in danger or where the biome asks for
// it, faded out when the group changes or after 9,000 updates of music, then
// held back by a quiet period. A second instance, the ambience, carries the
// biome's ambience, the player's altitude and how much open sky is around.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "entities/entity_position.h"
#include "gpu/read_backs.h"

namespace kr {

class AudioClient;
class EntityRuntime;
class MaterialTable;
struct BiomeInfo;
struct MusicState;

inline constexpr unsigned kMusicSeed = 28021;  // the music's generator: which track and which start

// Track event paths by music group, in the order of the host's event list.
using MusicTrackTable = std::map<std::string, std::vector<std::string>>;

// The sky light kept between updates: the rays' own generator, seeded on first
// use, and the smoothed value, -1 before the first update.
struct MusicSky {
    std::optional<std::mt19937> rays;
    float smoothed = -1;
};

struct MusicContext {
    AudioClient& client;
    EntityRuntime* world = nullptr;  // null: no music
    const bool& player_present;     // slot 0 holds the player
    bool& tracks_filled;            // the track table was filled from the host's event list
    MusicTrackTable& tracks;
    const float* ctrl = nullptr;  // the mapped control block: the player's position and hit points
    std::function<const BiomeInfo*(double x, double y)> biome_at;  // null outside the biome map
    MusicState& music;
    MusicSky& sky;
    std::function<ReadBacks()> reads;  // the entity records, the slots in use and the cells at their own origin
    const std::vector<int>& slot_entities;
    std::function<WorldPoint(int entity)> position;  // its slot's read-back position, else its runtime one
    std::mt19937& rng;                                // seeded with kMusicSeed; drawn by nothing else
    const MaterialTable* materials = nullptr;         // for solid cells
    bool script_log = false;                          // KR_SCRIPTLOG: a line when a track starts
};

// Appends every "event:/music/<group>/<digits>" path to its group's list.
void fill_music_tracks(const std::vector<std::string>& paths, MusicTrackTable& tracks);

// One update; nothing while the host is not ready, no entity world exists or no player.
void update_music(const MusicContext& c);

// Whether an entity with the tag lies within 213.5 + margin cells across and 121 + margin down of the player.
bool tagged_entity_near(const MusicContext& c, const std::string& tag, float margin, float player_x, float player_y);

// 1 when no solid cell of the window lies above the cell in its column (or the
// cell is above the window), 0 when one does or the column is outside the window.
float sky_open_above(const MusicContext& c, const ReadBacks& reads, std::int32_t x, std::int32_t y);

}  // namespace kr
