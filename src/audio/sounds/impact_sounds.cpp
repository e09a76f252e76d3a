/*
 * Plays the impact sound of an audio material unless the same material sounded a moment ago close
 * by. The name is looked up in the relations first, so an unknown material leaves no memory entry.
 */
#include "audio/sounds/impact_sounds.h"

#include "audio/audio_client.h"

namespace kr {

namespace {

constexpr std::int32_t kQuietTicks = 12;
constexpr float kQuietDistanceSquared = 64.0f * 64.0f;

// Null stands for a missing row, a missing column or an empty text; otherwise the pointer leads
// into the relations table.
const std::string* diagonal_entry(const AudioMaterialRelations& relations, const std::string& name) {
    auto row = relations.find(name);
    if (row == relations.end()) return nullptr;
    auto entry = row->second.find(name);
    return entry == row->second.end() || entry->second.empty() ? nullptr : &entry->second;
}

}  // namespace

void play_impact_sound(AudioClient& client, const AudioMaterialRelations& relations, ImpactMemories& memory,
                       std::int32_t tick, const std::string& name, float size, float intensity, float x, float y) {
    if (name.empty()) return;
    const std::string* event = diagonal_entry(relations, name);
    if (!event) return;
    ImpactMemory& last = memory[name];
    const float dx = x - last.x, dy = y - last.y;
    // Both limits must hold to stay quiet: after a sound at tick 100, tick 111 is silent nearby
    // and 112 plays, while an impact 64 pixels away plays at once.
    if (last.tick > 0 && tick < last.tick + kQuietTicks && dx * dx + dy * dy < kQuietDistanceSquared) return;
    last = {tick, x, y};
    const std::int32_t id = client.start_event("event:/" + *event, x, y, 1.0f);
    if (id == 0) return;
    client.set_event_parameter(id, "intensity", intensity * 0.01f);
    client.set_event_parameter(id, "size", size * 0.15f);
    client.release_event(id);
}

}  // namespace kr
