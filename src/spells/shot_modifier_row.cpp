// Cast-state lanes of a shot row and the modifier text of its projectiles.
#include "spells/shot_modifier_row.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "spells/shot.h"
#include "spells/spawn_records.h"

namespace kr {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// The number truncated toward zero and held to [0, high].
uint32_t clamped_whole(double value, uint32_t high) {
    // The clamp comes before the cast because converting a negative double to unsigned is
    // undefined. With high 15, -3.5 gives 0 and 15.9 gives 15.
    return static_cast<uint32_t>(std::clamp(std::trunc(value), 0.0, static_cast<double>(high)));
}

uint32_t trail_and_friendly_fire(const Shot& shot, const std::function<int(const std::string&)>& material_index) {
    const std::string trail = shot.text("trail_material");
    // Only the first name of a comma-separated list is used; without a comma, substr takes the
    // whole text.
    const std::string material = trail.substr(0, trail.find(','));
    const int index = material.empty() || !material_index ? -1 : material_index(material);
    uint32_t bits = 0;
    if (index >= 0) {
        const uint32_t amount = clamped_whole(shot.number("trail_material_amount", 0), shot_row_bits::trail_amount_max);
        // The + 2 keeps material 0 apart from "no trail", which is 0, and the doubling leaves bit
        // 0 free for friendly fire. Index 5 with amount 3 gives 12 + 24576 = 24588. The 12-bit
        // material field holds indices up to 4094; a larger one would run into the amount bits.
        bits = (2u * static_cast<uint32_t>(index) + 2u) | (amount << shot_row_bits::trail_amount_shift);
    }
    if (shot.number("friendly_fire", 0) != 0) bits |= shot_row_bits::friendly_fire;
    return bits;
}

}  // namespace

void write_shot_modifier_row(const Shot& shot, double speed_factor,
                             const std::function<int(const std::string&)>& material_index, ShotModifierRow& row) {
    auto lane = [&](const char* name, double fallback) { return static_cast<float>(shot.number(name, fallback)); };
    row.damage_electricity_add = lane("damage_electricity_add", 0);
    row.damage_ice_add = lane("damage_ice_add", 0);
    // Negative spread counts as 0, whereas the pattern angle below keeps its sign.
    row.spread = static_cast<float>(std::max(shot.number("spread_degrees", 0), 0.0) * kRadiansPerDegree);
    row.pattern = static_cast<float>(shot.number("pattern_degrees", 0) * kRadiansPerDegree);
    row.speed_multiplier = static_cast<float>(shot.number("speed_multiplier", 1) * speed_factor);
    row.lifetime_add = lane("lifetime_add", 0);
    row.damage_projectile_add = lane("damage_projectile_add", 0);
    // Two divisions by 60 turn a value per second squared into one per tick squared: 3600 becomes
    // 1.
    row.gravity = static_cast<float>(shot.number("gravity", 0) / 3600.0);
    row.bounces = lane("bounces", 0);
    row.explosion_radius = lane("explosion_radius", 0);
    row.damage_explosion_add = lane("damage_explosion_add", 0);
    const double lightning = clamped_whole(shot.number("lightning_count", 0), shot_row_bits::lightning_max);
    const double critical =
        std::clamp(shot.number("damage_critical_chance", 0), 0.0, static_cast<double>(shot_row_bits::critical_max));
    // The critical chance is capped below 8192 so it can't spill into the lightning count. A count
    // of 3 with a chance of 25 packs to 24601.
    row.lightning_and_critical = static_cast<float>(lightning * shot_row_bits::lightning_unit + critical);
    // The packed bits stay below 2^24 for any index that fits its field, so the float holds them
    // exactly.
    row.trail_and_friendly_fire = static_cast<float>(trail_and_friendly_fire(shot, material_index));
}

// The order of the parts is fixed, so equal cast states give equal texts. Extra entities "a.xml"
// with material "water" and amount 12.7 give "a.xml|cm=water:12"; without a material the amount is
// left out.
std::string shot_modifier_text(const Shot& shot) {
    std::string text = shot.text("extra_entities");
    if (const std::string material = shot.text("material"); !material.empty()) {
        const double amount = std::trunc(shot.number("material_amount", 0));
        text += "|cm=" + material + ":" + std::to_string(static_cast<long long>(amount));
    }
    if (const std::string effects = shot.text("game_effect_entities"); !effects.empty()) text += "|ge=" + effects;
    return text;
}

}  // namespace kr
