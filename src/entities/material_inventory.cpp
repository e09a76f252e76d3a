/*
 * Converts between an inventory component's text fields and a list in memory. Reading prefers the
 * mix and falls back to the single-material pair. Writing filters and sorts the list, then derives
 * all three fields from it so that they agree. The adding and totalling helpers touch only the
 * list, so a change reaches the component when the caller writes the list back.
 */
#include "entities/material_inventory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lua/api_args.h"
#include "lua/entity_world.h"

namespace kr {

namespace {

constexpr const char* kMixField = "count_per_material_type.mix";
constexpr const char* kMainMaterialField = "count_per_material_type.Material.material";
constexpr const char* kTotalField = "count_per_material_type.Material.count";

constexpr double kMaxWrittenCount = 1e18;  // below the range where llround overflows

bool is_nonempty_text(const LVal& v) { return v.type == 3 && !v.str_value.empty(); }

// The cap is applied before rounding, and halves round away from zero: 2.5 is written as 3.
std::string count_text(double amount) { return std::to_string(std::llround(std::min(amount, kMaxWrittenCount))); }

// "name:count" segments joined by ";"; segments without ':' are skipped.
MaterialCounts parse_mix(const std::string& text) {
    // "oil:3.5;bad;mud:x" gives oil 3.5 and mud 0: a segment is cut at its first colon, and atof
    // yields 0 where no number follows.
    MaterialCounts counts;
    for (const std::string& segment : split_string(text, ';'))
        if (const size_t colon = segment.find(':'); colon != std::string::npos)
            counts.push_back({segment.substr(0, colon), std::atof(segment.c_str() + colon + 1)});
    return counts;
}

}  // namespace

MaterialCounts read_material_counts(IEntityWorld& world, int component) {
    const LVal mix = world.get_component_value(component, kMixField, false);
    // A mix with text in it decides alone: even if no segment of it can be used, the
    // single-material fields are not consulted.
    if (is_nonempty_text(mix)) return parse_mix(mix.str_value);
    const LVal name = world.get_component_value(component, kMainMaterialField, false);
    const LVal count = world.get_component_value(component, kTotalField, false);
    if (is_nonempty_text(name) && count.type == 3) {
        const double amount = std::atof(count.str_value.c_str());
        if (amount > 0) return {{name.str_value, amount}};
    }
    return {};
}

void write_material_counts(IEntityWorld& world, int component, MaterialCounts counts) {
    // An amount that is no finite number cannot be written as a count (nor ordered): it goes with the small ones.
    std::erase_if(counts, [](const MaterialCount& c) { return !(c.amount >= 0.5) || std::isinf(c.amount); });
    // The largest entry must come first because the front one is written as the main material
    // below.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const MaterialCount& a, const MaterialCount& b) { return a.amount > b.amount; });
    std::string mix;
    for (const MaterialCount& c : counts) {
        if (!mix.empty()) mix += ';';
        mix += c.material + ':' + count_text(c.amount);
    }
    world.set_component_value(component, kMixField, LVal::string(std::move(mix)));
    // With nothing left, the mix and the name become empty and the total 0, which reads back as an
    // empty list.
    world.set_component_value(component, kMainMaterialField,
                              LVal::string(counts.empty() ? std::string() : counts[0].material));
    // The total is summed before rounding, so it can differ from the written counts: 1.4 and 1.4
    // are written as 1 and 1 with a total of 3.
    world.set_component_value(component, kTotalField, LVal::string(count_text(material_counts_total(counts))));
}

void add_material_count(MaterialCounts& counts, const std::string& material, double amount) {
    auto it =
        std::find_if(counts.begin(), counts.end(), [&](const MaterialCount& c) { return c.material == material; });
    if (it != counts.end())
        it->amount += amount;
    else
        counts.push_back({material, amount});
}

double material_counts_total(const MaterialCounts& counts) {
    double total = 0;
    for (const MaterialCount& c : counts) total += c.amount;
    return total;
}

}  // namespace kr
