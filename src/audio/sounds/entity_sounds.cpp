/*
 * Plays one-shot events of AudioComponents and runs the looping events of AudioLoopComponents.
 * Spawning, scripts and the player's state reach update_audio_loop, which starts or refreshes a
 * loop and sets its volume field to 1; fade_audio_loops lowers that field every tick and ends the
 * loop at 0. A loop therefore lasts only while something keeps refreshing it or its fade speed is
 * 0. The loop table, keyed by component id, links the two.
 */
#include "audio/sounds/entity_sounds.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/audio_client.h"
#include "entities/entity_runtime.h"

namespace kr {

namespace {

constexpr float kFullVolume = 1.0f;

// The world is tested first; callers that pass this check may dereference c.world.
bool active(const EntitySoundContext& c) { return c.world && c.client.is_ready(); }

std::string text(EntityRuntime& world, int component, const std::string& field) {
    return world.component_text_or(component, field, {});
}

double number(EntityRuntime& world, int component, const std::string& field) {
    return world.component_number_or(component, field, 0.0);
}

// Names an entity on its way out with its tile must not play.
bool unload_skips(const std::string& name) { return name == "destroy" || name.starts_with("collision/"); }

}  // namespace

// The left and top edges belong to the window, the right and bottom ones do not: with window_x at
// 100, x = 1123.5 is inside and 1124 is outside.
bool in_sound_window(const EntitySoundContext& c, double x, double y) {
    return c.window_x <= x && x < c.window_x + 1024 && c.window_y <= y && y < c.window_y + 576;
}

void play_entity_audio_event(const EntitySoundContext& c, int entity, const std::string& name) {
    if (!active(c)) return;
    EntityRuntime& world = *c.world;
    const WorldPoint at = c.position(entity);
    // While tiles unload, "destroy" and "collision/" events are dropped for every component; other
    // names still play.
    const bool skipped = c.unloading && unload_skips(name);
    for (int id : world.get_components(entity, "AudioComponent", {}, false)) {
        const std::string root = text(world, id, "event_root");
        if (root.empty()) continue;
        if (text(world, id, "play_only_if_visible") == "1" && !in_sound_window(c, at.x, at.y)) continue;
        if (skipped) continue;
        c.client.play_event(root + "/" + name, float(at.x), float(at.y), kFullVolume);
    }
}

void on_entity_spawned_audio(const EntitySoundContext& c, int entity) {
    if (c.debug) {
        const size_t components = c.world ? c.world->get_components(entity, "AudioComponent", {}, true).size() : 0;
        std::printf("audio spawned %d ok %d audiocomps %zu\n", entity, c.client.is_ready() ? 1 : 0, components);
    }
    if (!active(c)) return;
    EntityRuntime& world = *c.world;
    if (!world.get_components(entity, "AudioComponent", {}, false).empty())
        play_entity_audio_event(c, entity, "create");
    // The last argument takes in disabled components as well: auto_play starts even those,
    // auto_play_if_enabled needs the component enabled.
    for (int id : world.get_components(entity, "AudioLoopComponent", {}, true)) {
        const bool automatic = text(world, id, "auto_play") == "1" ||
                               (text(world, id, "auto_play_if_enabled") == "1" && world.is_component_enabled(id));
        if (automatic) update_audio_loop(c, id, 1.0f, 1.0f);
    }
}

void on_entity_destroyed_audio(const EntitySoundContext& c, int entity) {
    if (!active(c)) return;
    play_entity_audio_event(c, entity, "destroy");
    // Disabled components are included, since a loop may have been started before its component
    // was disabled or by auto_play while it was.
    for (int id : c.world->get_components(entity, "AudioLoopComponent", {}, true)) {
        auto it = c.loops.find(id);
        if (it == c.loops.end()) continue;
        c.client.stop_event(it->second.instance, false);
        c.loops.erase(it);
    }
}

// Safe to call every tick: a playing loop is not restarted, and a parameter is sent only when its
// value differs from the last one.
void update_audio_loop(const EntitySoundContext& c, int component, float intensity, float intensity2) {
    if (!c.world) return;
    EntityRuntime& world = *c.world;
    if (!world.find_component(component) || !c.client.is_ready()) return;
    // A missing entry is created here with instance 0, which leads into the start below.
    AudioLoopState& s = c.loops[component];
    const int owner = world.component_entity(component);
    const WorldPoint at = c.position(owner);
    const float x = float(at.x), y = float(at.y);
    if (s.instance == 0 || !c.client.is_event_playing(s.instance)) {
        // The reset to -1 marks both intensities as unsent. intensity goes out right after the
        // start, intensity2 through the comparison further down. If the start fails, instance
        // stays 0 and the next call tries again.
        s = AudioLoopState{0, owner, x, y, -1, -1};
        s.instance = c.client.start_event(text(world, component, "event_name"), x, y, kFullVolume);
        if (s.instance) c.client.set_event_parameter(s.instance, "intensity", intensity);
        s.intensity = intensity;
    }
    // Written as inequality of equal values, so that a NaN always counts as changed.
    if (!(s.intensity == intensity)) {
        c.client.set_event_parameter(s.instance, "intensity", intensity);
        s.intensity = intensity;
    }
    if (!(s.intensity2 == intensity2)) {
        c.client.set_event_parameter(s.instance, "intensity2", intensity2);
        s.intensity2 = intensity2;
    }
    // Straight into the field map: no value-change notification.
    world.find_component(component)->fields["m_volume"] = "1";
}

// Reaches enabled components only; the scripts' doubles are narrowed to float before they are
// compared with the stored values.
void set_tagged_audio_loops_hook(const EntitySoundContext& c, int entity, const std::string& tag, double intensity,
                                 double intensity2) {
    if (!c.world) return;
    for (int id : c.world->get_components(entity, "AudioLoopComponent", tag, false))
        update_audio_loop(c, id, float(intensity), float(intensity2));
}

void set_tagged_audio_loops(const EntitySoundContext& c, const std::string& tag, float intensity, float intensity2) {
    if (!c.world) return;
    set_tagged_audio_loops_hook(c, c.world->player, tag, intensity, intensity2);
}

// The volume lives as text in the component's m_volume, not in the loop table. With a
// volume_autofade_speed of 0.25 and no refresh it goes 0.75, 0.5, 0.25, 0, and the loop stops on
// the fourth tick.
void fade_audio_loops(const EntitySoundContext& c) {
    if (!active(c)) return;
    EntityRuntime& world = *c.world;
    for (auto it = c.loops.begin(); it != c.loops.end();) {
        AudioLoopState& s = it->second;
        const int id = it->first;
        ComponentRecord* component = world.find_component(id);
        // A removed component, a dead owner or an event that ended by itself all drop the entry.
        // This must come before the field reads, which need the component; erase returns the next
        // entry, so the walk goes on.
        if (!component || !world.is_alive(s.owner) || !c.client.is_event_playing(s.instance)) {
            c.client.stop_event(s.instance, false);
            it = c.loops.erase(it);
            continue;
        }
        const float volume = float(number(world, id, "m_volume") - number(world, id, "volume_autofade_speed"));
        char written[64];
        std::snprintf(written, sizeof written, "%f", volume);
        world.find_component(id)->fields["m_volume"] = written;
        const WorldPoint at = c.position(s.owner);
        const float x = float(at.x), y = float(at.y);
        c.client.set_event_volume(s.instance, volume);
        c.client.set_event_position(s.instance, x, y);
        if (number(world, id, "set_speed_parameter") != 0) {
            // Speed is the distance moved since the position last stored, so s.x and s.y may be
            // updated only after this. A move of (3, 4) gives 5, or 3 when only x counts.
            float dx = x - s.x, dy = y - s.y;
            if (number(world, id, "set_speed_parameter_only_based_on_x_movement") != 0) dy = 0;
            if (number(world, id, "set_speed_parameter_only_based_on_y_movement") != 0) dx = 0;
            c.client.set_event_parameter(s.instance, "speed", std::sqrt(dx * dx + dy * dy));
        }
        s.x = x;
        s.y = y;
        if (volume <= 0) {
            c.client.stop_event(s.instance, false);
            it = c.loops.erase(it);
            continue;
        }
        ++it;
    }
}

}  // namespace kr
