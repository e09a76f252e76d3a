// The player's message on entering a biome: the entered text with the biome's
// name, the biome's modifier description, and the new-biome sound.
#include "entities/entity_runtime.h"
#include "world/biome_map.h"
#include "world/biome_modifiers.h"
#include "world/biome_tick.h"

namespace kr {

namespace {

// Falls back to the key itself when no translator is set or the translation is empty, so a missing
// text still shows something readable.
std::string translated_or_key(const BiomeMessageServices& s, const std::string& key) {
    std::string text = s.translate ? s.translate(key) : std::string();
    return text.empty() ? key : text;
}

}  // namespace

void player_biome_message(BiomeTickState& state, EntityRuntime& world, const BiomeInfo* biome, float x, float y,
                          const BiomeMessageServices& services) {
    const std::string name = biome_name_text(biome);
    // Unnamed biomes return before the stored name changes, so walking from one biome through an
    // unnamed one and back prints nothing.
    if (name.empty() || name == "_EMPTY_" || name == state.last_player_biome) return;
    const bool first = state.last_player_biome.empty();
    state.last_player_biome = name;
    // The first named biome is stored silently, so a player starting in it gets neither message
    // nor sound.
    if (first) return;

    std::string entered = services.translate ? services.translate("$log_entered") : std::string();
    const size_t at = entered.find("$0");
    // Puts the name in place of the first "$0" only; without that mark the text is printed as it
    // stands.
    if (at != std::string::npos) entered.replace(at, 2, translated_or_key(services, name));
    if (!entered.empty()) world.print_message(entered, "", 0);

    if (const BiomeModifierEntry* entry = find_biome_modifiers(biome->biome_filename)) {
        auto it = entry->values.find("mModifierUIDescription");
        if (it != entry->values.end() && !it->second.empty())
            world.print_message(translated_or_key(services, it->second), "", 0);
    }
    if (services.play_event) services.play_event("event_cues/new_biome/create", x, y, 1.0f);
}

}  // namespace kr
