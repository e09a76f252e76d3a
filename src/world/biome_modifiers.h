#pragma once
// The biome modifiers of one world seed: what the game's modifier script set
// for each biome file, in one process-wide table keyed by the biome file path.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kr {

class Wak;
class BiomeMap;

struct BiomeSetting {
    std::string target;  // the material name, or the vegetation target
    std::string field;
    std::string value;
};

struct BiomeValues {
    float dust_amount = 0;
    float projectile_drag_coeff = 1;
    float entity_gravity_y_multiplier = 1;
    int32_t fog_of_war_delta = 0;
    int32_t fire_extinguish_chance = 0;
    int32_t reaction_freeze_chance = 0;
    int32_t reaction_unfreeze_chance = 0;
    int32_t random_water_stains_chance = 0;
    int32_t random_water_stains_amount = 0;
    bool everything_is_conductive = false;
};

struct BiomeModifierEntry {
    std::vector<BiomeSetting> material_settings;
    std::vector<BiomeSetting> vegetation_settings;
    std::map<std::string, std::string> values;
    BiomeValues biome_values;
    bool has_modifiers = false;
};

struct BiomeModifiers {
    std::map<std::string, BiomeModifierEntry> entries;
    bool built = false;
    uint32_t seed = 0;
};

// The table and its lock. The Biome Lua functions write the table without
// taking the lock: in the modifier host run_biome_modifiers holds it, in the
// engine's hosts they run on the main thread.
BiomeModifiers& biome_modifier_table();
std::mutex& biome_modifier_lock();

// Finds or creates the entry of a biome path.
BiomeModifierEntry& biome_modifier_entry(const std::string& biome_path);
// Stores one BiomeValues field from its text; false for an unknown field.
bool set_biome_value_field(BiomeValues& values, const std::string& field, const std::string& text);

const BiomeModifierEntry* find_biome_modifiers(const std::string& biome_path);
std::vector<BiomeSetting> biome_material_modifiers(const std::string& biome_path);
BiomeValues biome_values(const std::string& biome_path);

// Runs the game's modifier script once per world seed into the table.
void run_biome_modifiers(const Wak& archive, uint32_t seed);

// The BiomeValues of the biome at a world position, from a grid cached for
// the last map asked about; defaults outside the map. Main thread only.
const BiomeValues& biome_values_at(const BiomeMap& map, double x, double y);

// Whether the temple at a world position has collapsed or leaked.
bool temple_state_at(double x, double y, const std::map<std::string, std::string>& globals);

}  // namespace kr
