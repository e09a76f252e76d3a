#pragma once
// The amounts of materials that a MaterialInventoryComponent carries, held in
// its text fields: the full list in count_per_material_type.mix ("name:count"
// joined by ";"), the first (largest) entry's name and the total beside it.
// Users read the whole list, change it in memory and write it back.
#include <string>
#include <vector>

namespace kr {

class IEntityWorld;

struct MaterialCount {
    std::string material;  // the material's name
    double amount = 0;     // cells
};

using MaterialCounts = std::vector<MaterialCount>;

// The list of the component: the mix text when it is not empty, else the
// single-material fields when they name a material with a count above 0, else
// empty. Malformed segments are skipped; duplicates and amounts of 0 or below
// stay as read.
MaterialCounts read_material_counts(IEntityWorld& world, int component);

// Drops every entry below 0.5 and every amount that is not a finite number,
// orders the rest by amount (largest first, equal amounts keep their order)
// and writes the three fields through the entity world, so that its index and
// change hook see them. Counts are rounded to whole numbers, at most 10^18.
void write_material_counts(IEntityWorld& world, int component, MaterialCounts counts);

// Adds to the first entry of the name (exact match), or appends one.
void add_material_count(MaterialCounts& counts, const std::string& material, double amount);

double material_counts_total(const MaterialCounts& counts);

}  // namespace kr
