#pragma once
// The scripts' music: a music event started in place of the playing track, and
// one-shot music cues. Both do nothing while the audio host is not ready.
#include <string>

namespace kr {

class AudioClient;
struct MusicState;

// Stops the playing track at once and starts the event ("event:/" put in front
// when missing) at the player, playing with no group and no "start" parameter;
// nothing after game over.
void trigger_music_event(AudioClient& client, MusicState& music, const std::string& event, float player_x,
                         float player_y);
// Plays "event:/music/" + cue once at the player, or the cue itself when it is an "event:/" path.
void trigger_music_cue(AudioClient& client, const std::string& cue, float player_x, float player_y);

}  // namespace kr
