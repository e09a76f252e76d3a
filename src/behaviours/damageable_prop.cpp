/*
 * Fills the entity record that makes a prop hittable from the fields of its damage model, and
 * separately draws a random polymorph target from the archive's lists. The two functions share no
 * state, but the draw advances the caller's generator.
 */
#include "behaviours/damageable_prop.h"

#include <cstdint>
#include <string>
#include <vector>

#include "lua/polymorph_tables.h"

namespace kr {

namespace {

float multiplier_of(const FieldMap& damage_model, const char* type) {
    // A multiplier the model does not name is 1, so that damage type passes unchanged.
    return multiplier_field_or(damage_model, std::string("damage_multipliers.") + type, 1.0f);
}

}  // namespace

EntityState make_damageable_ent(const FieldMap& damage_model, double x, double y, int link) {
    EntityState e;
    e.a.x = float(x);
    e.a.y = float(y);
    e.st.x = int32_t(EntityKind::body);
    e.st.w = ent_flag::body_prop;
    e.hp.x = multiplier_field_or(damage_model, "hp", 1.0f);
    // The same hit points in thousandths: 1.5 becomes 1500.
    e.x.w = int32_t(e.hp.x * 1000.0f);
    e.ex7.x = 0;
    e.ex9 = {multiplier_of(damage_model, "projectile"), multiplier_of(damage_model, "explosion"),
             multiplier_of(damage_model, "fire"), multiplier_of(damage_model, "melee")};
    e.ex12 = {multiplier_of(damage_model, "electricity"), multiplier_of(damage_model, "drill"),
              multiplier_of(damage_model, "slice"), multiplier_of(damage_model, "ice")};
    e.ex13 = {multiplier_of(damage_model, "healing"), multiplier_of(damage_model, "physics_hit"),
              multiplier_of(damage_model, "radioactive"), multiplier_of(damage_model, "poison")};
    e.ex14.x = multiplier_of(damage_model, "overeating");
    e.ex14.y = multiplier_of(damage_model, "curse");
    e.ex14.z = multiplier_of(damage_model, "holy");
    // The extra one keeps link 0 apart from an unset 0: link 0 gives -1, link 2 gives -3.
    e.ex19.w = -float(link + 1);
    return e;
}

std::string pick_random_polymorph_target(const Wak& archive, std::mt19937& rng, const std::string& current_file) {
    constexpr int kRareDraw = 95;
    constexpr int kRedraws = 64;
    // The list must not be empty, since its size is the divisor; both callers check first.
    const auto entry = [&rng](const std::vector<std::string>& list) { return list[uint32_t(rng()) % list.size()]; };
    if (std::uniform_int_distribution<int>(0, 20000)(rng) == kRareDraw) {
        const std::vector<std::string> rare = polymorph_table(archive, true);
        if (!rare.empty()) return entry(rare);
    }
    const std::vector<std::string> common = polymorph_table(archive, false);
    if (common.empty()) return "";
    std::string pick = entry(common);
    // With a single entry a redraw could not change anything, so it is returned even when it is
    // the current file.
    for (int again = 0; again < kRedraws && common.size() >= 2 && pick == current_file; ++again) pick = entry(common);
    return pick;
}

}  // namespace kr
