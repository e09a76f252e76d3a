#pragma once
// What the music keeps for the run: the playing track and the ambience, the
// smoothed danger energy, the ticks at which each kind of danger was last seen
// and the forced quiet period. The music update, the scripts' music hooks, game
// over and the blasts near the player all write it. Ticks are the entity
// world's frame numbers.
#include <cstdint>
#include <string>

namespace kr {

struct MusicState {
    static constexpr std::int32_t kLongAgo = -100000;  // a tick before any tick of the run

    std::int32_t music_instance = 0;  // the music event instance, 0 none
    std::int32_t phase = 0;           // 0 silent, 1 playing, 2 fading out
    std::int32_t last_track = -1;     // index in its group of the last track chosen
    std::int32_t ambience_instance = 0;
    float fade_volume = 1;  // the track's volume during the fade-out
    float energy = 0;       // the smoothed energy, 0 to 1
    std::string group;               // music group of the playing track
    std::string last_biome;          // the biome name the previous update saw
    std::string ambience_parameter;  // the ambience parameter now set to 1
    std::int32_t attacked_frame = kLongAgo;       // last attack by an aware hostile creature
    std::int32_t hostile_aware_frame = kLongAgo;  // a hostile creature last had the player in its detection box
    std::int32_t damaged_frame = kLongAgo;        // the player's hit points last dropped
    std::int32_t player_hit_frame = kLongAgo;     // the player last hit a creature
    std::int32_t explosion_frame = kLongAgo;      // the last strong explosion near the player
    std::int32_t near_hostiles = 0;               // most hostile creatures seen within 48 cells
    std::int32_t near_hostiles_frame = kLongAgo;  // hostile creatures were last within 48 cells
    float damage_amount = 0;       // largest hit-point drop not yet used
    float explosion_strength = 0;  // size of the strongest recent explosion near the player
    float last_hit_points = -1;    // the player's hit points at the previous update
    std::int32_t played_frames = 0;           // updates with music since the last quiet period
    std::int32_t quiet_until = -1;            // the forced quiet ends at this tick; -1 none
    std::int32_t no_music_until = kLongAgo;   // no new track starts before this tick
    bool quiet = false;                       // a forced quiet period is in force
    bool music_wanted = false;                // danger asks for music in this update
    bool game_over = false;                   // set once at game over; scripts start no more music
};

}  // namespace kr
