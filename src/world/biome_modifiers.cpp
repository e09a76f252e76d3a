/*
 * Keeps the biome modifiers in one process-wide table and answers lookups from it. The functions
 * that fill entries take no lock themselves, while the lookups by biome path go through
 * find_biome_modifiers, which does, so a thread that already holds the lock must not call them.
 * Temple state is separate from the table and is read from the string globals the caller passes
 * in.
 */
#include "world/biome_modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace kr {

BiomeModifiers& biome_modifier_table() {
    static BiomeModifiers table;
    return table;
}

std::mutex& biome_modifier_lock() {
    static std::mutex lock;
    return lock;
}

BiomeModifierEntry& biome_modifier_entry(const std::string& biome_path) {
    return biome_modifier_table().entries[biome_path];
}

bool set_biome_value_field(BiomeValues& v, const std::string& field, const std::string& text) {
    // Whole-number fields drop the fraction and are held to -128..255: "300.7" gives 255 and
    // "-3.9" gives -3. NaN is turned into 0 first, because std::clamp would let it through to the
    // integer cast.
    auto clamped = [&text]() {
        double d = std::trunc(std::atof(text.c_str()));
        if (!(d == d)) return int32_t(0);
        return int32_t(std::clamp(d, -128.0, 255.0));
    };
    const float number = float(std::atof(text.c_str()));
    if (field == "dust_amount")
        v.dust_amount = number;
    else if (field == "projectile_drag_coeff")
        v.projectile_drag_coeff = number;
    else if (field == "entity_gravity_y_multiplier")
        v.entity_gravity_y_multiplier = number;
    else if (field == "fog_of_war_delta")
        v.fog_of_war_delta = clamped();
    else if (field == "fire_extinguish_chance")
        v.fire_extinguish_chance = clamped();
    else if (field == "reaction_freeze_chance")
        v.reaction_freeze_chance = clamped();
    else if (field == "reaction_unfreeze_chance")
        v.reaction_unfreeze_chance = clamped();
    else if (field == "random_water_stains_chance")
        v.random_water_stains_chance = clamped();
    else if (field == "random_water_stains_amount")
        v.random_water_stains_amount = clamped();
    else if (field == "everything_is_conductive")
        v.everything_is_conductive = text == "1" || text == "true";
    else
        return false;
    return true;
}

const BiomeModifierEntry* find_biome_modifiers(const std::string& biome_path) {
    std::lock_guard<std::mutex> g(biome_modifier_lock());
    const auto& entries = biome_modifier_table().entries;
    auto it = entries.find(biome_path);
    return it == entries.end() ? nullptr : &it->second;
}

std::vector<BiomeSetting> biome_material_modifiers(const std::string& biome_path) {
    const BiomeModifierEntry* e = find_biome_modifiers(biome_path);
    return e ? e->material_settings : std::vector<BiomeSetting>{};
}

BiomeValues biome_values(const std::string& biome_path) {
    const BiomeModifierEntry* e = find_biome_modifiers(biome_path);
    // An entry can exist with material settings alone; until has_modifiers is set, its biome
    // reports the defaults.
    return e && e->has_modifiers ? e->biome_values : BiomeValues{};
}

bool temple_state_at(double x, double y, const std::map<std::string, std::string>& globals) {
    // Columns are 32768 wide and centred on x = 0, rows are 512 tall: (100, 1000) looks for
    // "TEMPLE_COLLAPSED_0_1". The floor comes before the cast so that y = -1 falls in row -1, not
    // row 0.
    const long long col = (long long)std::floor((x + 16384.0) / 32768.0);
    const long long row = (long long)std::floor(y / 512.0);
    const std::string suffix = std::to_string(col) + "_" + std::to_string(row);
    for (const char* prefix : {"TEMPLE_COLLAPSED_", "TEMPLE_LEAKED_"}) {
        auto it = globals.find(prefix + suffix);
        if (it != globals.end() && it->second == "1") return true;
    }
    return false;
}

}  // namespace kr
