/*
 * Starts music on request: trigger_music_event replaces the tracked music instance, while
 * trigger_music_cue plays a one-shot beside it and leaves MusicState alone.
 */
#include "audio/sounds/music_triggers.h"

#include "audio/audio_client.h"
#include "audio/music_state.h"

namespace kr {

namespace {

constexpr const char* kEventPrefix = "event:/";

bool is_event_path(const std::string& name) { return name.starts_with(kEventPrefix); }

}  // namespace

void trigger_music_event(AudioClient& client, MusicState& music, const std::string& event, float player_x,
                         float player_y) {
    if (!client.is_ready() || music.game_over) return;
    // The old instance is stopped first, as its id is overwritten below.
    if (music.music_instance != 0) client.stop_event(music.music_instance, true);
    const std::string path = is_event_path(event) ? event : kEventPrefix + event;
    music.music_instance = client.start_event(path, player_x, player_y, 1.0f);
    // A failed start leaves phase 0 and no instance, though the previous music has already been
    // stopped.
    music.phase = music.music_instance != 0 ? 1 : 0;
    music.fade_volume = 1;
    music.group.clear();
}

void trigger_music_cue(AudioClient& client, const std::string& cue, float player_x, float player_y) {
    if (!client.is_ready()) return;
    // A short cue name goes under "music/", unlike a short event name above.
    client.play_event(is_event_path(cue) ? cue : "event:/music/" + cue, player_x, player_y, 1.0f);
}

}  // namespace kr
