#pragma once
// The impacts of rigid bodies: one sound of an audio material at a time, the
// event named by the relations table's diagonal entry for that material.
#include <cstdint>
#include <map>
#include <string>

namespace kr {

class AudioClient;

// By audio material name: where and when it last sounded; made on first use, never removed.
struct ImpactMemory {
    std::int32_t tick = 0;  // 0: never
    float x = 0, y = 0;
};
using ImpactMemories = std::map<std::string, ImpactMemory>;

// Relations by row name, then column name: the event text, empty for none.
using AudioMaterialRelations = std::map<std::string, std::map<std::string, std::string>>;

// Plays "event:/" + the entry at (name, name) with "intensity" = intensity x 0.01
// and "size" = size x 0.15, then releases it; nothing for a name without an
// entry, or when the same name sounded within 12 ticks and 64 pixels. The
// memory advances even when no sound could be sent.
void play_impact_sound(AudioClient& client, const AudioMaterialRelations& relations, ImpactMemories& memory,
                       std::int32_t tick, const std::string& name, float size, float intensity, float x, float y);

}  // namespace kr
